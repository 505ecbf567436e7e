/*
 * Guards a database with an advisory lock on the first byte of a neighbouring lock file, through
 * LockFileEx on Windows and fcntl elsewhere. TryLock opens the file, asks for that byte without
 * waiting and fills m_handle only on success, so a non-null m_handle means the lock is held.
 * Unlock and the destructor give it back; the lock file itself stays on disk.
 */
#include "core/DatabaseLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

struct DatabaseLock::Handle {
#ifdef Q_OS_WIN
    HANDLE file = INVALID_HANDLE_VALUE;
#else
    int fd = -1;
#endif
};

DatabaseLock::DatabaseLock() = default;

DatabaseLock::~DatabaseLock()
{
    Unlock();
}

QString DatabaseLock::LockFilePath(const QString &databasePath)
{
    // Made absolute and cleaned so that different spellings of one path meet at one lock file:
    // /data/x/../a.mdb gives /data/a.mdb.lock. Symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(databasePath).absoluteFilePath()) + QStringLiteral(".lock");
}

bool DatabaseLock::IsLocked() const
{
    return m_handle != nullptr;
}

#ifdef Q_OS_WIN

bool DatabaseLock::TryLock(const QString &databasePath, Mode mode, bool *inUse, QString *error)
{
    // An instance holds one lock at most. The old one goes first and is lost even if this attempt
    // fails, so going from shared to exclusive leaves a gap.
    Unlock();
    *inUse = false;
    const QString path = QDir::toNativeSeparators(LockFilePath(databasePath));
    // Full sharing lets other programs open the file too; without it they would fail here and
    // report an unopenable file instead of a database in use.
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) *error = QStringLiteral("The lock file \"%1\" could not be opened.").arg(path);
        return false;
    }
    OVERLAPPED at = {};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(file, flags, 0, 1, 0, &at)) {
        // Read before CloseHandle, which may change the last error.
        const DWORD code = GetLastError();
        CloseHandle(file);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
            *inUse = true;
            if (error) *error = QStringLiteral("The database is in use.");
        } else if (error) {
            *error = QStringLiteral("The lock file \"%1\" could not be locked (error %2).").arg(path).arg(code);
        }
        return false;
    }
    m_handle = std::make_unique<Handle>();
    m_handle->file = file;
    return true;
}

void DatabaseLock::Unlock()
{
    if (!m_handle)
        return;
    OVERLAPPED at = {};
    UnlockFileEx(m_handle->file, 0, 1, 0, &at);
    CloseHandle(m_handle->file);
    m_handle.reset();
}

#else

bool DatabaseLock::TryLock(const QString &databasePath, Mode mode, bool *inUse, QString *error)
{
    Unlock();
    *inUse = false;
    const QString path = LockFilePath(databasePath);
    // O_CLOEXEC keeps a started program from inheriting the descriptor, and the lock with it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("The lock file \"%1\" could not be opened: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Zeroed because F_OFD_SETLK requires l_pid to be 0.
    struct flock range = {};
    range.l_type = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EAGAIN || code == EACCES) {
            *inUse = true;
            if (error) *error = QStringLiteral("The database is in use.");
        } else if (error) {
            *error = QStringLiteral("The lock file \"%1\" could not be locked: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(code)));
        }
        return false;
    }
    m_handle = std::make_unique<Handle>();
    m_handle->fd = fd;
    return true;
}

void DatabaseLock::Unlock()
{
    if (!m_handle)
        return;
    ::close(m_handle->fd); // an open-file-description lock ends with its description
    m_handle.reset();
}

#endif

bool IsDatabaseInUse(const QString &databasePath, QString *error)
{
    DatabaseLock probe;
    bool inUse = false;
    // On success the probe's destructor drops the lock at return. A false result with text in
    // error means the check itself failed; error is also filled when the answer is true.
    if (probe.TryLock(databasePath, DatabaseLock::Mode::Exclusive, &inUse, error))
        return false;
    return inUse;
}
