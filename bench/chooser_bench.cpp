// Driver for chooser_list.sh: times entering a big folder in the chooser's lists beside a plain
// readdir + sort of the same folder, and reports the process's memory with the folder shown.
#include "BenchClock.h"
#include "platform/vcl/FileControls.h"

#include <QApplication>
#include <QWidget>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;
using bench::residentKilobytes;

// Gathers names alone, with no stat of any entry, and sorts them by byte value. The "." and ".."
// entries that readdir delivers are kept and counted, so main can take 0 to mean that opendir
// failed rather than that the folder is empty.
std::size_t plainReadAndSort(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    // Each name is copied at once, because the next readdir may overwrite the entry it points to.
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BIG-FOLDER OTHER-FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string big = argv[1];
    const std::string other = argv[2];
    // An odd number of runs has a true middle: with 21, median picks index 10 of the sorted times,
    // with ten on either side.
    const int runs = argc > 3 ? std::stoi(argv[3]) : 21;

    QApplication app(argc, argv);
    // Read after QApplication exists, so that Qt's own start-up is not counted as memory of the
    // lists.
    const long rssBefore = residentKilobytes();

    // The lists as the chooser places and wires them.
    QWidget window;
    auto* dirs = new vcl::TDirectoryListBox(&window);
    auto* files = new vcl::TFileListBox(&window);
    auto* filter = new vcl::TFilterComboBox(&window);
    auto* drives = new vcl::TDriveComboBox(&window);
    dirs->setGeometry(0, 35, 240, 326);
    files->setGeometry(240, 35, 383, 327);
    for (auto* list : {static_cast<vcl::TNameListBox*>(dirs), static_cast<vcl::TNameListBox*>(files)})
        list->SetItemHeight(23);
    files->SetMask("*.mp3;*.wav;*.asf;*.wma;*.mid;*.kar");
    filter->SetFilter("Digital Music|*.mp3;*.wav;*.asf;*.wma;*.mid;*.kar|All files (*.*)|*.*");
    filter->SetFileList(files);
    // From here on only the directory list is told where to go; the file list gets its folder
    // through this link, so the links must stand before the first SetDirectory.
    dirs->SetFileList(files);
    drives->SetDirList(dirs);
    dirs->SetDirectory(other);
    window.resize(623, 405);
    window.show();
    QApplication::processEvents();
    // Baseline for the last figure printed: the lists exist and are painted, but hold only the
    // other folder's names.
    const long rssSmall = residentKilobytes();

    std::vector<double> ours;
    std::vector<double> plain;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        dirs->SetDirectory(big);
        // repaint paints before it returns, where update would only queue the work and leave it
        // out of the measured time.
        files->repaint();
        ours.push_back(millisecondsSince(start));

        start = Clock::now();
        const std::size_t count = plainReadAndSort(big);
        plain.push_back(millisecondsSince(start));

        // Leaves the big folder so that the next round enters it afresh. The last round skips
        // this: with 21 runs, i = 20 stays in the big folder, which the memory reading and Count
        // below depend on.
        if (i + 1 < runs)
            dirs->SetDirectory(other);
        if (count == 0)
            return 1;
    }
    QApplication::processEvents();
    const long rssShown = residentKilobytes();

    std::printf("files listed: %d\n", files->Count());
    std::printf("enter folder to file list shown: median %.2f ms, best %.2f ms\n", median(ours),
                *std::min_element(ours.begin(), ours.end()));
    std::printf("plain readdir + sort:            median %.2f ms, best %.2f ms\n", median(plain),
                *std::min_element(plain.begin(), plain.end()));
    std::printf("ratio (medians): %.2f\n", median(ours) / median(plain));
    std::printf("memory (RSS): %ld KiB before the lists, %ld KiB with an empty folder shown, %ld KiB with the big "
                "folder shown (+%ld KiB for its names)\n",
                rssBefore, rssSmall, rssShown, rssShown - rssSmall);
    return 0;
}
