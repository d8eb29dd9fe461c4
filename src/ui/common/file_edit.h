#pragma once

// A file-name or folder edit with a "..." button that opens the file or folder dialog. The edit
// carries the control's design name, so the edit is what tests and screen readers find.

#include <QLineEdit>
#include <QWidget>

namespace qorvex::ui {

struct FileDialogSetup {
    QString title;
    QString filter; // "Description (*.ext);;..."
    QString selected_filter;
    QString default_suffix;
    bool save = false;   // a save dialog (the file need not exist)
    bool folder = false; // picks a folder rather than a file
};

class FileEdit : public QWidget {
    Q_OBJECT
public:
    FileEdit(const char* name, const QString& caption, FileDialogSetup setup,
             QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setText(const QString& text) { edit_->setText(text); }

private:
    QLineEdit* edit_;
    FileDialogSetup dialog_;
};

} // namespace qorvex::ui
