#pragma once

namespace nivaro {

// Process-wide settings that must be made before the QApplication exists:
// the embedded browser's sandbox (kept on, except for root, where Chromium
// refuses to start with it) and OpenGL context sharing for the browser.
void prepareProcess();

} // namespace nivaro
