// What screen readers are told of controls whose Qt reading says too little: a label showing a bare
// number, a slider whose position is not its level, a combo box named by what it chooses. Each call gives
// the control a reading of its own, in place of Qt's, from then on.
#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QSlider;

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

}  // namespace vcl
