#pragma once
// Recorders of text records into files named
//   <prefix><yyyyMMdd_HHmmss>.log   (then -1, -2, ... when that name exists)
// in their folder. An existing file is never appended to or replaced. Each
// record reaches the file with one write call before append_raw returns; with
// fsync a writer thread makes the file durable with group commit, so the
// calling thread never waits on the disk. One thread records at a time per
// recorder (calls are serialised, so another thread may enable or close).
#include <QString>
#include <memory>
#include <optional>

namespace zazarude::log_utils {

class FileLogger {
public:
    FileLogger(const QString& prefix, const QString& directory, bool fsync = false, bool write_header = true);
    ~FileLogger();
    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    // Starts a new file (also after close); records nothing before.
    // Throws std::runtime_error when the file cannot be created.
    void enable();
    // Stops recording; the file stays open until close or the next enable.
    void disable();
    bool is_enabled() const;
    // Closes the current file (and waits for its last sync). A failed sync is
    // logged as an error by the "FileLogger" logger; close still returns.
    void close();

    // Writes the text and a line end (LF unless the text ends with one).
    // Does nothing while disabled. Throws std::runtime_error when the write fails.
    void append_raw(const QString& text);
    void append_raw(const QByteArray& utf8);

    // "<ISO-8601 local time with ms>,<0|1>" when v differs from the last value
    // written to the current file; the first value after enable is always written.
    void log_if_DetChanged(bool v);

    // The file of the current or last recording, empty before the first enable.
    QString current_path() const;
    QString prefix() const;
    QString directory() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zazarude::log_utils
