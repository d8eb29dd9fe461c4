#pragma once

// A form's controls tied to the fields of the record it edits: each tie copies a field into its
// control when the form loads and back when it saves, so load and save cannot drift apart.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <string>
#include <vector>

namespace qorvex::ui {

template <typename Rec>
class RecordBindings {
public:
    void check(QAbstractButton* box, bool Rec::*field, bool inverted = false) {
        custom([=](const Rec& r) { box->setChecked(r.*field != inverted); },
               [=](Rec& r) { r.*field = box->isChecked() != inverted; });
    }
    void text(QLineEdit* edit, std::string Rec::*field) {
        custom([=](const Rec& r) { edit->setText(QString::fromStdString(r.*field)); },
               [=](Rec& r) { r.*field = edit->text().toStdString(); });
    }
    void text(QPlainTextEdit* memo, std::string Rec::*field) {
        custom([=](const Rec& r) { memo->setPlainText(QString::fromStdString(r.*field)); },
               [=](Rec& r) { r.*field = memo->toPlainText().toStdString(); });
    }
    // A field stored as its ordinal (an int or an enumeration) shown as the list's index.
    template <typename E>
    void choice(QComboBox* combo, E Rec::*field) {
        custom([=](const Rec& r) { combo->setCurrentIndex(static_cast<int>(r.*field)); },
               [=](Rec& r) {
                   // No choice shown keeps the stored value (one the list does not know).
                   if (combo->currentIndex() >= 0) {
                       r.*field = static_cast<E>(combo->currentIndex());
                   }
               });
    }
    void custom(std::function<void(const Rec&)> load, std::function<void(Rec&)> save) {
        ties_.push_back({std::move(load), std::move(save)});
    }

    void load(const Rec& rec) const {
        for (const Tie& tie : ties_) {
            tie.load(rec);
        }
    }
    void save(Rec& rec) const {
        for (const Tie& tie : ties_) {
            tie.save(rec);
        }
    }

private:
    struct Tie {
        std::function<void(const Rec&)> load;
        std::function<void(Rec&)> save;
    };
    std::vector<Tie> ties_;
};

} // namespace qorvex::ui
