#pragma once

class QWidget;

namespace nivaro {

// Makes the main window's one composer instance, hidden, as a child of
// `parent`. The one place that names the composer's class.
QWidget* createInputForm(QWidget* parent);

} // namespace nivaro
