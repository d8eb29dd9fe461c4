/*
 * Fills a drop-down with protocol templates and shows the one selected. Filling tries the task's
 * cache file first, unless a refresh is asked for, and otherwise opens a session, requests the
 * list and rewrites the cache. Showing always asks the service, using the code read back from the
 * item's text, so the item format ties the two operations together. Each service step needs the
 * one before it to succeed, and a failure ends the operation with a warning. A WaitCursor covers
 * the waiting and is taken down before a message appears.
 */
#include "ui/config/protocol_templates.h"

#include <QApplication>
#include <QStandardItemModel>
#include <filesystem>
#include <optional>

#include "shared/activity.h"
#include "shared/text_numbers.h"
#include "shared/xml/xml_element.h"
#include "ui/common/modal_msg.h"
#include "ui/config/task_names.h"
#include "ui/config/template_control.h"

namespace qorvex::ui {
namespace {

const QString kSemGabaritoEspecifico =
    QStringLiteral("(Não será possível configurar gabarito de protocolo específico)");

// The hourglass while the service is asked; back to normal before any warning.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. The flag active_
    // records whether this object's push is still there, which lets restore run twice, for example
    // in warn and then in the destructor, without popping someone else's cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void again() {
        if (!active_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            active_ = true;
        }
    }
    void restore() {
        if (active_) {
            QApplication::restoreOverrideCursor();
            active_ = false;
        }
    }

private:
    bool active_ = true;
};

void warn(QWidget* owner, WaitCursor& cursor, const QString& text) {
    // The message waits for the user, who should not see the hourglass over it.
    cursor.restore();
    p_Atencao(owner, text);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The cache file, or nothing for a task key that would not stay one file in the folder.
std::optional<std::filesystem::path> cache_file(const t_CfgTarefaEspecifica& tarefa,
                                                const agent::AgentConfig& config) {
    const QString key = qs(tarefa.v_TarefaChave);
    // Checked before the key becomes part of a path. Without a path the caller neither reads nor
    // writes a cache and works from the service alone.
    if (!safe_task_file_name(key)) {
        return std::nullopt;
    }
    const std::filesystem::path folder =
        std::filesystem::path(config.PastaCfgTarefas()) / "ListasGabaritos";
    std::error_code ignored;
    // A failure is not reported here: the path is returned all the same, and the missing folder
    // shows up when the file is used.
    std::filesystem::create_directories(folder, ignored);
    return folder / (tarefa.v_TarefaChave + ".LGP");
}

// One item per child of the root, the list sorted by text; the stored code's item selected, else
// the first. False, after the warning, when there was none.
bool fill_from(QComboBox& list, const xml::TXmlElement& doc, int code, QWidget* owner,
               WaitCursor& cursor) {
    for (const auto& item : doc.ChildrenElements()) {
        const std::string number = item->Attributes().f_GetValues("CodProtocolo");
        // The code is normalised through its number, so "42" becomes "00042". The padding makes
        // the text sort follow the numbers: unpadded, "10" would come before "9". A code that is
        // not a number is listed as 00000.
        list.addItem(qs(f_NumeroComZeros(std::to_string(f_CodigoItemGabarito(qs(number))), 5)) +
                     QLatin1Char(':') + qs(item->Attributes().f_GetValues("Descricao")));
    }
    if (list.count() == 0) {
        warn(owner, cursor,
             QStringLiteral("Não há gabaritos cadastrados no contexto configurado."));
        return false;
    }
    // Sorting has to come before the selection, which works by position. If several items share
    // the stored code, the last of them stays selected.
    list.model()->sort(0);
    list.setCurrentIndex(0);
    for (int i = 0; i < list.count(); ++i) {
        if (f_CodigoItemGabarito(list.itemText(i)) == code) {
            list.setCurrentIndex(i);
        }
    }
    return true;
}

// The process's data folder with its general record, for the logon a task may borrow.
struct ProcessConfig {
    // The member config is built before this body runs, although it is declared below it.
    ProcessConfig() { config.p_CarregaConfiguracaoGenerica(); }
    agent::AgentConfig config{activity_settings().data_folder};
};

} // namespace

int f_CodigoItemGabarito(const QString& itemText) {
    bool ok = false;
    // "00042:Nome" gives 42, and text without a colon is taken whole, so fill_from can also pass a
    // bare code. Later colons in a description do no harm.
    const int code = itemText.section(QLatin1Char(':'), 0, 0).trimmed().toInt(&ok);
    return ok ? code : 0;
}

void p_PreencheListaGabaritos(QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                              bool atualizar, QWidget* owner) {
    // The temporary ProcessConfig lives until the end of this statement, so the reference passed
    // on stays valid for the whole call.
    p_PreencheListaGabaritos(cbListaGabaritos, tarefa, atualizar, owner, ProcessConfig().config);
}

void p_PreencheListaGabaritos(QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                              bool atualizar, QWidget* owner, const agent::AgentConfig& config) {
    // Cleared first, so each early return below leaves an empty list and not the previous one.
    cbListaGabaritos.clear();
    WaitCursor cursor;
    xml::TXmlElement doc;
    const auto cache = cache_file(tarefa, config);
    if (!atualizar && cache && std::filesystem::exists(*cache)) {
        try {
            doc.LoadFromFile(cache->string());
            // A cache without entries does not count as a hit: control falls through to the
            // service.
            if (!doc.ChildrenElements().empty()) {
                fill_from(cbListaGabaritos, doc, tarefa.v_CodProtocoloEspecifico, owner, cursor);
                return;
            }
        } catch (const xml::XmlError& e) {
            // The service's list replaces a damaged cache below.
            warn(owner, cursor, qs(e.what()));
            // The warning took the hourglass down, and the request to the service is still to
            // come.
            cursor.again();
        }
    }
    TGabaritoQuorvanelApi api(owner);
    const int logon = f_AbreSessaoGabaritos(api, tarefa, config);
    if (logon != 0) {
        warn(owner, cursor,
             QString::number(logon) + QStringLiteral(" - Não conectou com Quorvanel. ") +
                 qs(api.UltimaMsgErroTcp) + kSemGabaritoEspecifico);
        return;
    }
    const int result = api.f_ObtemListaGabaritosProtocolos();
    if (result != 0) {
        warn(owner, cursor,
             QString::number(result) + QStringLiteral(" - Erro obtendo lista de gabaritos. ") +
                 qs(api.UltimaMsgErroTransacao) + kSemGabaritoEspecifico);
        return;
    }
    try {
        doc.setXmlText(api.XmlLista);
        // The list is filled before the cache is written, so an XmlError while saving brings a
        // warning but leaves the items usable.
        fill_from(cbListaGabaritos, doc, tarefa.v_CodProtocoloEspecifico, owner, cursor);
        if (cache) {
            doc.setIndent(true);
            doc.SaveToFile(cache->string());
        }
    } catch (const xml::XmlError& e) {
        warn(owner, cursor, qs(e.what()));
    }
}

void p_MostraGabaritoSelecionado(const QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                                 QWidget* owner) {
    // As above, the temporary configuration outlives the call it is passed to.
    p_MostraGabaritoSelecionado(cbListaGabaritos, tarefa, owner, ProcessConfig().config);
}

void p_MostraGabaritoSelecionado(const QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                                 QWidget* owner, const agent::AgentConfig& config) {
    // An empty list, such as after a failed fill, has index -1, and the service is then not
    // contacted.
    if (cbListaGabaritos.currentIndex() < 0) {
        return;
    }
    const int code = f_CodigoItemGabarito(cbListaGabaritos.currentText());
    WaitCursor cursor;
    TGabaritoQuorvanelApi api(owner);
    const int logon = f_AbreSessaoGabaritos(api, tarefa, config);
    if (logon != 0) {
        warn(owner, cursor,
             QString::number(logon) + QStringLiteral("-Não abriu sessão com Quorvanel. ") +
                 qs(api.UltimaMsgErroTransacao) +
                 QStringLiteral(" (Verifique configuração da conexão)"));
        return;
    }
    // Failure is signalled by an empty text and not by a number, so the warning names the
    // requested code.
    const std::string gabarito = api.f_SolicitaGabaritoPorCodigo(code);
    if (gabarito.empty()) {
        warn(owner, cursor,
             QStringLiteral("Erro ao tentar recuperar gabarito ") + QString::number(code) +
                 QLatin1Char(' ') + qs(api.UltimaMsgErroTransacao));
        return;
    }
    // The template window should open with the normal cursor. From here on the cursor is already
    // restored, which is why the last warning calls p_Atencao directly.
    cursor.restore();
    const int shown = api.f_MostraGabarito(gabarito, "Tarefa=" + tarefa.v_TarefaChave);
    if (shown != 0) {
        p_Atencao(owner, QString::number(shown) + QStringLiteral("-Erro ao mostrar gabarito. ") +
                             qs(api.UltimaMsgErroTransacao));
    }
}

} // namespace qorvex::ui
