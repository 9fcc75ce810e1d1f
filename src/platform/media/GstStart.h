// GStreamer started once per process, as the user's system has it.
//
// GStreamer keeps its own registry of the installed plug-ins in the user's cache, rebuilt by itself
// when plug-ins change, and reads the user's GST_* settings itself: the player adds nothing to either
// and sets no environment. In this process only, it then forgets the elements a player never builds
// (encoders, muxers, network and capture elements): hundreds of a desktop's elements, which playbin
// would otherwise weigh for every medium.
#pragma once

#include <string_view>

typedef struct _GError GError;

namespace media {

// True for an element class (as "Codec/Encoder/Audio") that playing a local file or a disc never uses.
bool neverUsedInPlaying(std::string_view klass);

// gst_init_check, then the forgetting; false with `error` set when GStreamer cannot start. Once per
// process: later calls return true at once.
bool startGstreamer(GError** error);

}  // namespace media
