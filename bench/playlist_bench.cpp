// Playlist size: loading a remembered playlist of many entries into the list and showing it, saving it,
// and the memory each entry takes. Prints the medians of several rounds.
#include "BenchClock.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/Strings.h"
#include "player/PlaylistFile.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using bench::Clock;
using bench::median;
using bench::residentKilobytes;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    // An odd count, so the median is a measured value: the fourth of the seven once sorted.
    const int rounds = 7;

    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("tunzel.msl")).toStdString();
    {
        // Binary mode keeps the CR LF endings as written, and the enclosing block closes the file,
        // flushing it, before the first round reads it.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < entries; ++i)
            out << "/home/listener/Music/Artist " << i % 500 << "/Album " << i % 40 << "/" << i
                << " - A Song With A Longish Title.mp3\r\n";
    }

    std::vector<double> load, save, scroll;
    long perEntryBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        // A new list each round, so that every load starts from an empty one.
        vcl::TListBox list;
        list.resize(319, 125);
        list.show();
        // Lets the empty window finish showing, so that its cost falls neither into the load time
        // nor into the memory baseline taken next.
        QApplication::processEvents();
        const long before = residentKilobytes();

        auto start = Clock::now();
        list.Items().assign(player::readPlaylistFile(file));
        // Paints at once instead of leaving an update queued, so the time covers the drawing as
        // well as the reading.
        list.repaint();
        QApplication::processEvents();
        load.push_back(bench::millisecondsSince(start));
        // Later rounds reuse the memory the earlier ones gave back, so only the first tells.
        if (round == 0)
            perEntryBytes = (residentKilobytes() - before) * 1024 / entries;

        start = Clock::now();
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        list.repaint();
        QApplication::processEvents();
        scroll.push_back(bench::millisecondsSince(start));

        start = Clock::now();
        list.Items().SaveToFile(dir.filePath(QStringLiteral("saved.msl")).toStdString());
        save.push_back(bench::millisecondsSince(start));
    }
    std::printf("entries                     %d\n", entries);
    std::printf("load and show (ms)          %.1f   (target < 150)\n", median(load));
    std::printf("scroll to the end (ms)      %.1f\n", median(scroll));
    std::printf("save (ms)                   %.1f   (target < 50)\n", median(save));
    // Opened at its end, the stream's position is the file's size. The memory figure beside it is
    // the resident growth shared out: 20000 kB over 100000 entries gives 204 bytes.
    std::printf("memory per entry (bytes)    %ld   (the file's lines average %ld bytes)\n", perEntryBytes,
                static_cast<long>(std::ifstream(file, std::ios::ate | std::ios::binary).tellg() / entries));
    return 0;
}
