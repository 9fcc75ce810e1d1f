// Which of the installed GStreamer plug-ins the player's process knows of.
//
// At start GStreamer reads a description of every installed plug-in into memory: on a desktop some 1,500
// elements, over 4 MB while a song plays, most of them libav's decoders of formats the player never sees.
// The player starts GStreamer knowing only the plug-ins that play its own media (MP3, WAVE, MIDI and
// karaoke, audio CDs, the sound outputs, pictures; WMA's decoders too when a run starts with WMA) and lets
// every installed plug-in in the first time a medium needs another.
#pragma once

#include <string>
#include <vector>

typedef struct _GError GError;

namespace media {

// The plug-ins, by name, that GStreamer starts with.
const std::vector<std::string>& leanPlugins();

// Makes `folder` hold a link to the file of each plug-in of `names` found in `pluginDir` and nothing else
// GStreamer would read as a plug-in; false when the folder cannot be made so.
bool linkPlugins(const std::string& folder, const std::string& pluginDir, const std::vector<std::string>& names);

// gst_init_check with the lean plug-ins, and WMA's decoders as well when the first medium is a file named
// as WMA/ASF. GStreamer starts with all plug-ins as usual when the user has chosen its plug-ins or its
// registry himself, or when the user's cache folder cannot hold the choice.
bool initGstreamerWithLeanPlugins(const std::string& firstFile, GError** error);

// True unless GStreamer was started with the lean plug-ins and has not let the others in since.
bool allPluginsKnown();

// Lets every installed plug-in in (a second scan, done once, about a second); false when they were
// all known already.
bool letAllPluginsIn();

}  // namespace media
