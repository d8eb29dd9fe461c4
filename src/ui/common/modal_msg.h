#pragma once

// The one modal message window of the desktop programs: information, warnings and yes/no
// questions, sized to its text. Every warning and question of the forms goes through the routines
// below, so tests and screen readers meet the same window (object names as the controls are
// called: lbMensagem, btFechar, btSim, btNao).

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace qorvex::ui {

enum class MessageKind { information, warning, question };

// The modal results the routines return, with the numbers the forms have always used.
enum ModalResult : int { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrClose = 11 };

// The window's size from the text's one-line width w and line height lh: client width and the
// label's height, before the layout adds the icon and buttons. Kept apart so the rules can be
// checked without fonts.
struct MessageGeometry {
    int client_width = 0;
    int label_height = 0;
};
MessageGeometry message_geometry(int w, int lh, int max_width, int line_breaks);

class TfrModalMsg : public QDialog {
    Q_OBJECT
public:
    TfrModalMsg(const QString& text, MessageKind kind, const QString& title, int max_width,
                Qt::Alignment alignment, QWidget* parent = nullptr);

    // Escape and the window manager's close answer like the cancel button: "Não" for a question,
    // "Fechar" otherwise.
    void reject() override;

private:
    MessageKind kind_;
    QLabel* lbMensagem_ = nullptr;
};

int f_ExibeMensagem(const QString& text, MessageKind kind, const QString& title, int max_width,
                    Qt::Alignment alignment, QWidget* owner = nullptr);
void p_MostraMensagem(const QString& text, bool warning, const QString& title, int max_width,
                      Qt::Alignment alignment, QWidget* owner = nullptr);
int f_Pergunta(const QString& text, const QString& title, Qt::Alignment alignment, int max_width,
               QWidget* owner = nullptr);
// Titled "Atenção", 322 pixels wide at most, centred.
void p_Atencao(QWidget* owner, const QString& text, bool warning = true);
// True only for "Sim".
bool f_Confirma(QWidget* owner, const QString& text, const QString& title);

} // namespace qorvex::ui
