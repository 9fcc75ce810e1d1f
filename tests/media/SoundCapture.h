// Records what the sound server's default output plays, to prove that sound came out.
#pragma once

#include <QProcess>

#include <string>

namespace mediatest {

// A program's standard output, trimmed; empty when it fails or does not finish within 10 s.
QString runText(const QString& program, const QStringList& args);

class SoundCapture {
public:
    // False when no sound server answers; the caller skips then.
    static bool serverReachable();

    // Starts recording the default output's monitor into the file.
    explicit SoundCapture(std::string file);
    ~SoundCapture();
    bool started() const { return started_; }
    // Stops recording; the RMS amplitude of what was recorded, 0 to 1.
    double stopAndMeasure();

private:
    std::string file_;
    QProcess recorder_;
    bool started_ = false;
};

}  // namespace mediatest
