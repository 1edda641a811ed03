#include "app/InputFormFactory.h"

#include <QWidget>

namespace nivaro {

QWidget* createInputForm(QWidget* parent)
{
    // Until the composer control exists, an empty panel holds its place.
    auto* form = new QWidget(parent);
    form->setAutoFillBackground(true);
    return form;
}

} // namespace nivaro
