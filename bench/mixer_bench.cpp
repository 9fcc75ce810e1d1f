// Times volume writes through the mixer component on the real mixer: prints the median and the slowest
// tenth of N writes of the speaker volume, as the volume slider makes them while it is dragged.
#include "components/cmpMidiMixer.h"
#include "platform/mixer/AlsaMixer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int writes = argc > 1 ? std::atoi(argv[1]) : 1000;
    try {
        mixer::AlsaMixer alsa;
        TMidiMixer mm(nullptr, alsa);
        mm.SetActive(false);
        mm.SetMidiDeviceID(-2);
        mm.SetActive(true);
        const TMixerValue before = mm.Value(mcOutputVolume);

        std::vector<double> micros;
        for (int i = 0; i < writes; ++i) {
            // A drag: one step of the slider per write, down and up again.
            const std::int32_t volume = mm.Maximum(mcOutputVolume) - 6400 - (i % 200) * 2;
            const auto start = std::chrono::steady_clock::now();
            mm.SetValue(mcOutputVolume, {volume, volume});
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            QCoreApplication::processEvents();
        }
        mm.SetValue(mcOutputVolume, before);
        std::sort(micros.begin(), micros.end());
        std::printf("volume writes: %d, median %.1f us, 90th percentile %.1f us, slowest %.1f us\n", writes,
                    micros[micros.size() / 2], micros[micros.size() * 9 / 10], micros.back());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
