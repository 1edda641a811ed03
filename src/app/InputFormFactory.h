#pragma once

class QWidget;

namespace nivaro {

class BoardSelection;
class InputForm;
class UserMessages;

// Makes the main window's one composer instance, hidden, as a child of
// `parent`. The one place that names the composer's class.
InputForm* createInputForm(QWidget* parent, BoardSelection& boards, UserMessages& messages);

} // namespace nivaro
