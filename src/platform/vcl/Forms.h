// What a form's close event does with the closing window.
#pragma once

namespace vcl {

enum TCloseAction { caNone, caHide, caFree, caMinimize };

}  // namespace vcl
