// The main window's controls for tests, found by their layout names as a user's tools find them: the window
// keeps them to itself.
#pragma once

#include "components/cmpMidiMixer.h"
#include "components/cmpTrayIcon.h"
#include "platform/vcl/ListBox.h"
#include "platform/vcl/MediaPlayer.h"
#include "platform/vcl/Timer.h"
#include "player/Unit1.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

#include <type_traits>

struct MainWindowControls {
    QFrame* Panel2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    vcl::TListBox* ListBox1;
    QFrame* Panel1;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QPushButton* BitBtn5;
    QLabel* Label3;
    vcl::TMediaPlayer* Mediaplayer1;  // none once Quit has released it
    QPushButton* BitBtn4;
    QSlider* tbGVolume;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QMenuBar* MainMenu1;
    QMenu* PopupMenu1;
    vcl::TTimer* Timer1;
    TTrayIcon* TrayIcon1;
    TMidiMixer* MidiMixer1;
};

// The part of the window of that name and kind; none when there is no such part.
template <class Part>
Part* partNamed(QObject& window, const char* name)
{
    return dynamic_cast<Part*>(window.findChild<QObject*>(QString::fromLatin1(name)));
}

inline MainWindowControls ui(TForm1& form)
{
#define VIVARIDO_PART(name) partNamed<std::remove_pointer_t<decltype(MainWindowControls::name)>>(form, #name)
    return {VIVARIDO_PART(Panel2),       VIVARIDO_PART(BitBtn1),    VIVARIDO_PART(BitBtn2),
            VIVARIDO_PART(BitBtn3),      VIVARIDO_PART(ListBox1),   VIVARIDO_PART(Panel1),
            VIVARIDO_PART(Label4),       VIVARIDO_PART(Label5),     VIVARIDO_PART(Label6),
            VIVARIDO_PART(Label7),       VIVARIDO_PART(BitBtn5),    VIVARIDO_PART(Label3),
            VIVARIDO_PART(Mediaplayer1), VIVARIDO_PART(BitBtn4),    VIVARIDO_PART(tbGVolume),
            VIVARIDO_PART(Label1),       VIVARIDO_PART(Label2),     VIVARIDO_PART(Button1),
            VIVARIDO_PART(MainMenu1),    VIVARIDO_PART(PopupMenu1), VIVARIDO_PART(Timer1),
            VIVARIDO_PART(TrayIcon1),    VIVARIDO_PART(MidiMixer1)};
#undef VIVARIDO_PART
}
