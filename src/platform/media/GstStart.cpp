#include "platform/media/GstStart.h"

#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <string>

namespace media {
namespace {

// Words of an element class that rule it out, and the sources that capture rather than read. Everything a
// medium can need stays: sources of files and discs, demuxers, parsers, decoders, converters, effects
// (playbin's volume, the deinterlacer) and sinks.
constexpr std::array<std::string_view, 5> kUnusedWords = {"Encoder", "Muxer", "Payloader", "Depayloader", "Network"};
constexpr std::array<std::string_view, 2> kCapturingSources = {"Source/Audio", "Source/Video"};

bool hasWord(std::string_view klass, std::string_view word)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(klass.find('/', start), klass.size());
        if (klass.substr(start, end - start) == word)
            return true;
        if (end == klass.size())
            return false;
        start = end + 1;
    }
}

}  // namespace

bool neverUsedInPlaying(std::string_view klass)
{
    return std::any_of(kUnusedWords.begin(), kUnusedWords.end(), [&](auto word) { return hasWord(klass, word); }) ||
           std::any_of(kCapturingSources.begin(), kCapturingSources.end(),
                       [&](auto source) { return klass == source || klass.starts_with(std::string(source) + "/"); });
}

bool startGstreamer(GError** error)
{
    if (gst_is_initialized())
        return true;
    if (!gst_init_check(nullptr, nullptr, error))
        return false;
    GstRegistry* registry = gst_registry_get();
    GList* factories = gst_registry_get_feature_list(registry, GST_TYPE_ELEMENT_FACTORY);
    for (GList* item = factories; item != nullptr; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        if (klass != nullptr && neverUsedInPlaying(klass))
            gst_registry_remove_feature(registry, GST_PLUGIN_FEATURE(factory));
    }
    gst_plugin_feature_list_free(factories);
    return true;
}

}  // namespace media
