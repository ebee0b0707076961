// The test's side of the listen gate (ListenGate.cpp): starts a child program that stops as
// it starts to listen, tells when it has stopped there, and lets it go on.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KdTestProcess.h"

namespace kdtest {

class ListenGate {
public:
    // `folder` is made afresh for the gate's files.
    explicit ListenGate(const QString& folder) : mFolder(folder) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ::mkfifo(QFile::encodeName(folder + QStringLiteral("/go")).constData(), 0600);
    }
    ~ListenGate() { release(); }

    // Starts the program with the gate preloaded; its pid, or -1.
    pid_t spawn(const std::vector<std::string>& args) {
        const QByteArray preload = qgetenv("LD_PRELOAD");
        qputenv("LD_PRELOAD", QByteArray(KD_LISTEN_GATE_LIBRARY));
        qputenv("KD_TEST_LISTEN_GATE", QFile::encodeName(mFolder));
        const pid_t pid = kdtest::spawn(args);
        if (preload.isEmpty())
            qunsetenv("LD_PRELOAD");
        else
            qputenv("LD_PRELOAD", preload);
        qunsetenv("KD_TEST_LISTEN_GATE");
        return pid;
    }
    // Whether the program stopped at its listen() within `seconds`.
    bool waitUntilHeld(double seconds = 30.0) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!isHeld()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool isHeld() const { return QFileInfo::exists(mFolder + QStringLiteral("/held")); }
    // Lets the held program listen (nothing when it never got there within 30 s).
    void release() {
        if (mReleased) return;
        mReleased = true;
        const QByteArray go = QFile::encodeName(mFolder + QStringLiteral("/go"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            // Without a reader yet the open fails at once (ENXIO) rather than wait.
            const int fd = ::open(go.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                const char byte = 1;
                [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
                ::close(fd);
                return;
            }
            if (std::chrono::steady_clock::now() > end) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    QString mFolder;
    bool mReleased = false;
};

}  // namespace kdtest
