// Recording the default output's monitor and measuring it with sox.
#include "media/SoundCapture.h"

#include "media/MediaFixtures.h"
#include "support/Wait.h"

#include <QFileInfo>

namespace mediatest {

QString runText(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool SoundCapture::serverReachable()
{
    return !runText(QStringLiteral("pactl"), {QStringLiteral("info")}).isEmpty();
}

SoundCapture::SoundCapture(std::string file) : file_(std::move(file))
{
    const QString sink = runText(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
    if (sink.isEmpty())
        return;
    recorder_.start(QStringLiteral("parecord"),
                    {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--file-format=wav"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=2"), QStringLiteral("--rate=44100"),
                     QString::fromStdString(file_)});
    // The recorder hears nothing until its stream is connected, and the server then lists it.
    const QString stream = QStringLiteral("application.process.id = \"%1\"");
    started_ = recorder_.waitForStarted() && testsupport::waitFor([&] {
                   return runText(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")})
                       .contains(stream.arg(recorder_.processId()));
               });
}

SoundCapture::~SoundCapture()
{
    if (recorder_.state() != QProcess::NotRunning) {
        recorder_.kill();
        recorder_.waitForFinished(5000);
    }
}

double SoundCapture::stopAndMeasure()
{
    // What was played until now reaches the file through the server's and the recorder's buffers: recording
    // goes on until the file holds a further 300 ms, however slowly the recorder runs.
    constexpr qint64 kBytesPerSecond = 44100 * 2 * 2;
    const qint64 until = QFileInfo(QString::fromStdString(file_)).size() + kBytesPerSecond * 3 / 10;
    testsupport::waitFor([&] { return QFileInfo(QString::fromStdString(file_)).size() >= until; });
    recorder_.terminate();
    recorder_.waitForFinished(5000);
    QProcess stat;
    stat.setProcessChannelMode(QProcess::MergedChannels);
    stat.start(QStringLiteral("sox"), {QString::fromStdString(file_), QStringLiteral("-n"), QStringLiteral("stat")});
    stat.waitForFinished(10000);
    const QString report = QString::fromLocal8Bit(stat.readAll());
    for (const QString& line : report.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("RMS     amplitude:")))
            return line.section(QLatin1Char(':'), 1).trimmed().toDouble();
    return 0;
}

}  // namespace mediatest
