/*
 * Loads fontconfig's configuration by calling FcInit, whose result is not checked.
 */
#include "platform/vcl/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace vcl {

void loadFontConfiguration()
{
    FcInit();
}

}  // namespace vcl
