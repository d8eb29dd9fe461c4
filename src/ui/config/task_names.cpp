/*
 * Filters and checks task names at three strengths: while typing in the rename dialog, when its
 * edit is left, and before a name is used for a file. The functions keep no state, and
 * acceptable_new_task_name ends in safe_task_file_name, so a new name passes both sets of rules.
 */
#include "ui/config/task_names.h"

#include <QStringList>

namespace qorvex::ui {

namespace {

const QString kRefused = QStringLiteral("\"'*,/:;?\\`¨¬´");
constexpr int kRenameMaxLength = 25;
constexpr int kFileNameMaxBytes = 255;

} // namespace

QString new_task_answer(const QString& typed) {
    return typed.trimmed().toUpper();
}

bool acceptable_new_task_name(const QString& name) {
    // "A B" splits into two parts and is refused here; " A" makes one part and is refused by the
    // blank test below.
    if (name.isEmpty() || name.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() != 1) {
        return false;
    }
    for (const QChar c : name) {
        if (kRefused.contains(c) || c.isSpace()) {
            return false;
        }
    }
    return safe_task_file_name(name);
}

QString rename_dialog_typing(const QString& typed) {
    QString out;
    for (const QChar c : typed.toUpper()) {
        // The length is that of the kept text, so refused characters use up none of the 25 places.
        if (c != QLatin1Char(' ') && !kRefused.contains(c) && out.size() < kRenameMaxLength) {
            out += c;
        }
    }
    return out;
}

QString rename_dialog_cleaned(const QString& typed) {
    static const QString kKept = QStringLiteral("!#$%()@_");
    QString out;
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            kKept.contains(c)) {
            out += c;
        }
    }
    return out;
}

bool safe_task_file_name(const QString& name) {
    // The limit counts UTF-8 bytes: ".ini" takes 4 of the 255, leaving 251, and "Ã" takes two.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QLatin1Char('/')) ||
        (name + QStringLiteral(".ini")).toUtf8().size() > kFileNameMaxBytes) {
        return false;
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace qorvex::ui
