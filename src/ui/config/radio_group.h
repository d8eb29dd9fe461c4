#pragma once

// A titled group of radio buttons that edits one index, as the forms' radio groups do: setting
// the index, by a click or from the code, announces the change once, so a form's rule runs the
// same way on loading and on clicking.

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

namespace qorvex::ui {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const char* name, const QString& caption, const QStringList& items, int columns,
               QWidget* parent = nullptr);

    int index() const;
    void setIndex(int index);
    QAbstractButton* button(int index) const;

signals:
    void indexChanged(int index);

private:
    QButtonGroup* group_;
};

// The two-column "Sim" (index 0) / "Não" (index 1) group that edits a Boolean.
RadioGroup* sim_nao(const char* name, const QString& caption, QWidget* parent);
bool is_sim(const RadioGroup* group);
void set_sim(RadioGroup* group, bool value);

} // namespace qorvex::ui
