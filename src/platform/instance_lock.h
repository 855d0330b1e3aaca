// Keeps a normal instance single. The first instance holds a lock file and
// listens on a local socket that only the same user can open; a later start
// finds the lock held, asks the first one over the socket to come to the
// front, and ends.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace fennick {

class InstanceLock : public QObject {
public:
    // `name` is the product name; `folder` holds the lock file (the user's
    // runtime folder when empty).
    explicit InstanceLock(const QString& name, const QString& folder = {});
    ~InstanceLock() override;

    // True when this instance now holds the lock. False when another one holds
    // it; that one has then been asked to come to the front.
    bool Acquire();
    void Release();
    bool Held() const { return held_; }

    // Called in the first instance when a later start asks it to come forward.
    std::function<void()> onRaiseRequest;

    QString ServerName() const { return serverName_; }

private:
    bool AskFirstToRaise() const;
    void OnConnection();

    QString serverName_;
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    bool held_ = false;
};

}  // namespace fennick
