#pragma once

// The rules a task name obeys before it becomes a file name in the task folder. The dialogs filter
// what the operator types; these checks stand behind every command that makes, renames, copies or
// deletes a task file, so no name ever reaches a file outside the task folder.

#include <QString>

namespace qorvex::ui {

// The new-task dialog's reading of an answer: trimmed and in upper case.
QString new_task_answer(const QString& typed);
// One word, none of the characters the dialogs refuse.
bool acceptable_new_task_name(const QString& name);

// What the copy and rename dialog lets through as typed: upper case, no blank or refused
// character, at most 25 characters.
QString rename_dialog_typing(const QString& typed);
// What is left of the new name when the copy and rename dialog's edit is left: letters A to Z,
// digits and ! # $ % ( ) @ _.
QString rename_dialog_cleaned(const QString& typed);

// A name that stays one file inside the task folder: not empty, no "/", no control character,
// not "." or "..", and short enough for the file system with ".ini" after it.
bool safe_task_file_name(const QString& name);

} // namespace qorvex::ui
