#pragma once
// A file or folder made immutable, as an administrator's `chattr +i` makes
// it: nobody writes it, root included, while it can still be read (and, for
// a folder, the files already in it written). Undone when it goes.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class TImutavel {
public:
    explicit TImutavel(QString caminho) : Caminho(std::move(caminho)) { Ok_ = Define(true); }
    ~TImutavel() { Desfaz(); }
    TImutavel(const TImutavel&) = delete;
    TImutavel& operator=(const TImutavel&) = delete;

    // False where the file system or the test's rights do not allow it.
    bool Ok() const { return Ok_; }
    void Desfaz()
    {
        if (Ok_)
            Define(false);
        Ok_ = false;
    }

private:
    bool Define(bool imutavel) const
    {
        const int fd = ::open(QFile::encodeName(Caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = imutavel ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString Caminho;
    bool Ok_ = false;
};
