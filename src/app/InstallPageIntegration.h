#pragma once

namespace nivaro {

class f_Show;
class ShownPageIntegration;

// Gives the window its page rewriting: every hand-off is parsed, rewritten
// and written back to the shown page; a page left as loaded is noted in the
// status bar. The object belongs to the window.
ShownPageIntegration* installPageIntegration(f_Show& window);

} // namespace nivaro
