// The program's three windows, shown: the main window (with one song) on scripted services, the song chooser
// in a folder of its own, and the About window.
#pragma once

#include "about/About.h"
#include "chooser/FolderTree.h"
#include "chooser/Unit2.h"
#include "fakes/RecordingShell.h"
#include "player/MainWindowFixture.h"

#include <QTest>

#include <unistd.h>

class AllWindows : public MainWindowTest {
protected:
    AllWindows()
    {
        tree.file("song.mp3");
        EXPECT_EQ(::chdir(tree.root().c_str()), 0);
        form = &createWith({song("song.mp3")});
        form->showSongCount();
        chooser = std::make_unique<TForm2>(*form);
        about = std::make_unique<TAboutBox>(opener);
        for (QWidget* window : windows()) {
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
    }
    ~AllWindows() override
    {
        about.reset();
        chooser.reset();
    }

    std::vector<QWidget*> windows() const { return {form, chooser.get(), about.get()}; }

    FolderTree tree;
    TForm1* form = nullptr;
    std::unique_ptr<TForm2> chooser;
    RecordingOpener opener;
    std::unique_ptr<TAboutBox> about;
};
