/*
 * Plays a sound by running an external player program as a child process. waveFile turns a name
 * into a path, play hands a path to the command from playerCommand, and playing_ keeps that one
 * process object until the next sound or the destructor removes it.
 */
#include "app/soundplayer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/system/file_system.h"

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
  if (playing_) {
    playing_->kill();
    playing_->waitForFinished(500);
    delete playing_;
  }
}

std::string SoundPlayer::waveFile(const std::string& mediaFolder, const std::string& name) {
  if (mediaFolder.empty() || name.empty()) return {};
  if (name.find('/') != std::string::npos) return {};
  // Any dot counts as an extension: "DING" becomes "DING.wav", while "DING.V2" is looked up
  // unchanged.
  const bool hasExtension = name.find('.') != std::string::npos;
  const std::string file = mediaFolder + (hasExtension ? name : name + ".wav");
  return sys::fileExists(file) ? sys::resolvePath(file) : std::string();
}

void SoundPlayer::setPlayer(std::vector<std::string> command) { command_ = std::move(command); }

std::vector<std::string> SoundPlayer::playerCommand() const {
  if (!command_.empty()) return command_;
  for (const char* program : {"pw-play", "paplay", "aplay"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty()) continue;
    std::vector<std::string> command{path.toStdString()};
    if (std::string(program) == "aplay") command.push_back("-q");
    return command;
  }
  return {};
}

bool SoundPlayer::play(const std::string& file) {
  const std::vector<std::string> command = playerCommand();
  // Checked before the cut below, so a call that has nothing to play leaves the current sound
  // running.
  if (file.empty() || command.empty()) return false;
  // A new sound cuts the one playing.
  if (playing_) {
    playing_->kill();
    playing_->waitForFinished(200);
    delete playing_;
    playing_ = nullptr;
  }
  QStringList arguments;
  for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
  arguments << QString::fromStdString(file);
  playing_ = new QProcess;
  playing_->setStandardOutputFile(QProcess::nullDevice());
  playing_->setStandardErrorFile(QProcess::nullDevice());
  // This does not wait for the launch, so the true below means a start was requested, not that a
  // sound was heard.
  playing_->start(QString::fromStdString(command[0]), arguments);
  lastPlayed_ = file;
  return true;
}
