// What screen readers are told of controls whose Qt reading says too little or the wrong thing: a label showing
// a bare number, a slider whose position is not its level, a combo box named by what it chooses, a panel or a
// plain window taken for something else. Each call gives the control a reading of its own, in place of Qt's,
// from then on.
#pragma once

#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class QWidget;

namespace vcl {

// A label that shows a bare value is read as what the value is and the value: "Number of songs: 3", or just
// "Number of songs" while it shows nothing.
void readAsValueOf(QLabel* label, const QString& what);

// A slider is read as a level: 0 to 100 per cent from its end drawn lowest (a horizontal one's: where its text
// starts) to the other, as the eye reads it, whichever end its smallest position lies at. Setting the level
// moves the slider.
void readAsLevel(QSlider* slider);

// A combo box is named by what it chooses, its choice read as its value. Qt on Linux would name it by the
// choice alone.
void nameChoice(QComboBox* box, const QString& what);

// A panel that only holds controls is read as a panel. Qt reads a bare frame in the role of a window; a reader
// then takes the panel for the window that holds the focus, finds it never active, and says nothing as the focus
// moves among the controls on it.
void readAsPanel(QFrame* panel);

// A top-level window built on a plain widget is read as a window (a frame, active while it has the focus), as
// Qt reads a main window or a dialog; Qt's own reading of a plain widget is a nameless filler.
void readAsWindow(QWidget* window);

}  // namespace vcl
