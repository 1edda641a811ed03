/*
 * Builds the composer hidden explicitly, so that showing its parent does not reveal it.
 */
#include "app/InputFormFactory.h"

#include "app/composer/InputForm.h"

namespace nivaro {

InputForm* createInputForm(QWidget* parent, BoardSelection& boards, UserMessages& messages)
{
    auto* form = new InputForm(boards, messages, parent);
    form->hide();
    return form;
}

} // namespace nivaro
