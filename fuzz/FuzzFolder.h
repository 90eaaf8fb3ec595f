#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

// A private folder for the life of a fuzz target, where each input is
// written as a file under the name the program would meet it by.
class FuzzFolder
{
public:
    FuzzFolder();

    QString path() const { return m_dir.path(); }
    // Writes the bytes as the folder's only file; the path written.
    QString plant(const QString& name, const uint8_t* data, size_t size);

private:
    // Removes every entry the code under test left behind.
    void empty();

    QTemporaryDir m_dir;
};
