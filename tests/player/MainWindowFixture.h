// A main window on scripted platform services, with songs as real (empty) files in a temporary folder.
#pragma once

#include "fakes/RecordingShell.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedMediaDevice.h"
#include "fakes/ScriptedOpenDialog.h"
#include "fakes/SimulatedCard.h"
#include "fakes/SimulatedMixer.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/MediaPlayer.h"
#include "platform/vcl/Timer.h"
#include "player/MainWindowControls.h"
#include "player/Unit1.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

// Where entry row of the main window's list lies, in the window's coordinates: for mouse events sent to
// the window as the window system sends them.
inline QPoint entryPoint(TForm1& form, int row)
{
    const QRect entry = ui(form).ListBox1->visualRect(ui(form).ListBox1->model()->index(row, 0));
    return ui(form).ListBox1->viewport()->mapTo(&form, entry.center());
}

class MainWindowTest : public ::testing::Test {
public:
    MainWindowTest()
    {
        device = ownedDevice.get();
        mixer.mapMidiOut(mixer::MIDI_MAPPER, 0);
    }
    ~MainWindowTest() override
    {
        mainWindow.reset();
        // A test that quit has told every event loop to end; an application loop run once clears that.
        if (application.terminated()) {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }

    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    std::string playlistPath() const { return path("tunzel.msl"); }

    // A song file that exists and plays for lengthMs, in the folders its name gives.
    std::string song(const std::string& name, std::int64_t lengthMs = 60000)
    {
        const std::string file = path(name);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << "x";
        device->addFile(file, lengthMs);
        return file;
    }
    // A song file that exists but cannot be opened.
    std::string brokenSong(const std::string& name)
    {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << "x";
        device->addBrokenFile(file, "Could not determine type of stream.");
        return file;
    }

    void writePlaylist(const std::string& bytes) { std::ofstream(playlistPath(), std::ios::binary) << bytes; }

    // A sound card for the mixer to open; tests that want another shape add theirs first.
    TForm1& create()
    {
        if (!cardAdded) {
            mixer.addDevice(simulated::device({}));
            cardAdded = true;
        }
        std::unique_ptr<media::MediaDevice> used =
            realDevice ? std::move(realDevice) : std::unique_ptr<media::MediaDevice>(std::move(ownedDevice));
        mainWindow = std::make_unique<TForm1>(
            MainWindowServices{std::move(used), &openDialog, shell, &mixer, program.empty() ? path("vivarido") : program});
        return *mainWindow;
    }
    // For a test that makes the main window again: the next one gets a scripted device of its own, which song()
    // and brokenSong() then script.
    void dropWindow()
    {
        mainWindow.reset();
        ownedDevice = std::make_unique<ScriptedMediaDevice>();
        device = ownedDevice.get();
    }
    TForm1& createWith(const std::vector<std::string>& entries)
    {
        create();
        for (const auto& entry : entries)
            ui(*mainWindow).ListBox1->Items().Add(entry);
        // The instructions panel uncovers the list, as the chooser's DONE would.
        mainWindow->applyPanelRule();
        return *mainWindow;
    }

    std::vector<std::string> entries() const { return ui(*mainWindow).ListBox1->Items().lines(); }
    int selected() const { return ui(*mainWindow).ListBox1->ItemIndex(); }
    bool timerOn() const { return ui(*mainWindow).Timer1->Enabled(); }
    // Runs what the handlers queued, as the message loop would.
    static void settle() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    // The running program's file: "vivarido" in the test's folder unless the test names another.
    std::string program;
    ScriptedDialogs dialogs;
    vcl::Application application{dialogs, "vivarido"};
    ScriptedOpenDialog openDialog;
    RecordingShell trayShell;
    // The notification area the main window is made on: the recording one unless the test gives another.
    shell::NotifyIconShell* shell = &trayShell;
    SimulatedMixer mixer;
    bool cardAdded = false;
    std::unique_ptr<ScriptedMediaDevice> ownedDevice = std::make_unique<ScriptedMediaDevice>();
    ScriptedMediaDevice* device;
    // A device that the main window takes instead of the scripted one.
    std::unique_ptr<media::MediaDevice> realDevice;
    std::unique_ptr<TForm1> mainWindow;
};
