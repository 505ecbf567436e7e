/*
 * Gets file data onto the disk and then puts a finished file in another's place, with one
 * implementation for Windows and one for POSIX systems. A caller that still holds the file open
 * writes it with WriteAll and then calls SyncOpen; a file already closed goes by path through
 * Sync. Replace comes last, because a rename made before the data is on the disk could leave the
 * target name on incomplete contents after a power loss. Failures come back as false, with the
 * reason in the caller's string unless that pointer is null.
 */
#include "FileReplace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace FileReplace {

bool WriteAll(QFileDevice &file, const QByteArray &bytes, QString *reason)
{
    // A write may take only part of the bytes: if 600 of 1000 are accepted, the next pass starts
    // at offset 600 with 400 left. Empty input succeeds without a write.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as failure too, otherwise a device that accepts nothing would keep the loop
        // running forever.
        if (written <= 0) {
            if (reason) *reason = file.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

#ifdef Q_OS_WIN

namespace {
const wchar_t *native(const QString &path)
{
    // The pointer borrows the string's own buffer, so the QString must outlive the call and stay
    // unchanged; callers therefore keep the converted path in a named local.
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

QString systemMessage(DWORD code)
{
    wchar_t *buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    const QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(buffer);
    return text;
}
} // namespace

bool Sync(const QString &path, QString *error)
{
    const QString file = QDir::toNativeSeparators(path);
    // FlushFileBuffers needs a handle with write access, although nothing is written here.
    HANDLE h = CreateFileW(native(file), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) {
        // Read before CloseHandle, which may overwrite the last error.
        const DWORD code = GetLastError();
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        if (error) *error = QStringLiteral("\"%1\" could not be written to the disk: %2").arg(file, systemMessage(code));
        return false;
    }
    CloseHandle(h);
    return true;
}

bool SyncOpen(QFileDevice &file, QString *reason)
{
    // Qt's own buffer has to reach the system first, since FlushFileBuffers only covers what the
    // system already holds.
    if (file.flush() && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))))
        return true;
    if (reason) *reason = file.error() != QFileDevice::NoError ? file.errorString() : systemMessage(GetLastError());
    return false;
}

bool Replace(const QString &source, const QString &target, QString *error)
{
    const QString from = QDir::toNativeSeparators(source);
    const QString to = QDir::toNativeSeparators(target);
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // so source and target must share a volume.
    if (!MoveFileExW(native(from), native(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error)
            *error = QStringLiteral("\"%1\" could not take the place of \"%2\": %3").arg(from, to, systemMessage(GetLastError()));
        return false;
    }
    return true;
}

#else

namespace {
QString systemMessage(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

bool Sync(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved first because close() may change errno.
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        if (error) *error = QStringLiteral("\"%1\" could not be written to the disk: %2").arg(path, systemMessage(code));
        return false;
    }
    ::close(fd);
    return true;
}

bool SyncOpen(QFileDevice &file, QString *reason)
{
    if (!file.flush()) {
        if (reason) *reason = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        if (reason) *reason = systemMessage(errno);
        return false;
    }
    return true;
}

bool Replace(const QString &source, const QString &target, QString *error)
{
    // rename() swaps the name atomically, but only within one file system.
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = QStringLiteral("\"%1\" could not take the place of \"%2\": %3").arg(source, target, systemMessage(errno));
        return false;
    }
    // The new name must reach the disk too. The file is in place already, so a folder that
    // cannot be synced is not reported as a failure of the replacement.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

#endif

} // namespace FileReplace
