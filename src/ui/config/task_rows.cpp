/*
 * Turns a task's configuration and its last FTP activity into nine cell texts, and compares such
 * texts for sorting. The comparison works on the displayed text alone, so the forms build_task_row
 * writes, such as an opening parenthesis before an uncertain date, are the ones date_sort_key has
 * to recognise.
 */
#include "ui/config/task_rows.h"

#include <QString>
#include <charconv>

#include "shared/datetime_text.h"

namespace qorvex::ui {

namespace {

std::string sessions_text(const agent::t_CfgTarefaEspecifica& t) {
    std::string text;
    if (t.v_ExecutarTxQuorvanel) {
        text += "(Env.Qrv.)";
    }
    if (t.v_ExecutarRxQuorvanel) {
        text += "(Rec.Qrv.)";
    }
    if (t.v_ExecutarArqComandos) {
        text += "(Exec.Cmds.)";
    }
    if (t.v_ExecUploadFtp) {
        text += "(Env.Ftp)";
    }
    if (t.v_ExecDownloadFtp) {
        text += "(Rec.Ftp)";
    }
    return text;
}

int integer_value(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12" gives 12, while "12x", an empty text or an overflow
    // gives 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

template <typename T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

TaskRowTexts build_task_row(const agent::AgentConfig& config, const std::string& name,
                            const IniDocument& ftp_activity) {
    agent::t_CfgTarefaEspecifica t;
    config.load_task_summary(name, t);
    TaskRowTexts row;
    row[0] = name;
    row[1] = t.v_DescricaoTarefa;
    row[2] = sessions_text(t);
    // A task with neither FTP direction leaves cells 3 to 6 empty.
    if (t.v_ExecUploadFtp || t.v_ExecDownloadFtp) {
        // The date decides for the whole record: without it the server and user come from the
        // task's configuration and the operation is a dash.
        if (!ftp_activity.read(name, "Data", "").empty()) {
            row[3] = ftp_activity.read(name, "Data", "");
            row[4] = ftp_activity.read(name, "Servidor", "");
            row[5] = ftp_activity.read(name, "Usuario", "");
            row[6] = ftp_activity.read(name, "Operacao", "");
        } else {
            const std::string first =
                ftp_activity.read("VerCapFtp", "PrimeiraData", "(Não recente)");
            // Ten characters, not bytes: the default's "ã" must not be cut in half.
            const QString ten = QString::fromStdString(first).left(10);
            // A first date of "25/12/2023 08:30" gives "(Antes de 25/12/2023?)"; its opening
            // parenthesis puts the cell in the 1902 group of date_sort_key.
            row[3] = "(Antes de " + ten.toStdString() + "?)";
            row[4] = t.v_CfgFtp.v_ServidorFTP;
            row[5] = t.v_CfgFtp.v_UserNameFtp;
            row[6] = "-";
        }
    }
    row[7] = format_date_time(t.v_DataCriacao, kFormatoDataHora);
    row[8] = format_date_time(t.v_DataAlteracao, kFormatoDataHora);
    return row;
}

SortKind sort_kind(int column) {
    return column == 3 || column == 7 || column == 8 ? SortKind::date : SortKind::text;
}

std::string date_sort_key(const std::string& text) {
    std::string value = text;
    if (value.empty()) {
        // The years 1901 and 1902 only rank these cells ahead of real dates; they are never
        // displayed.
        value = "01/01/1901";
    } else if (value.front() == '(') {
        value = "01/01/1902";
    }
    if (const auto parsed = parse_date_time(value)) {
        value = format_date_time(*parsed, kFormatoDataHora);
    } else {
        // Text that is no date gets a key starting with eight zeros, so it sorts even before the
        // empty cells, and then by its own first eight characters.
        value = "00/00/0000 " + value;
    }
    // Padding to 19 keeps the cuts below inside the text; substr throws when its start lies past
    // the end.
    value.resize(std::max<std::size_t>(value.size(), 19), ' ');
    // "25/12/2023 08:30:00" becomes "2023122508:30:00".
    return value.substr(6, 4) + value.substr(3, 2) + value.substr(0, 2) + value.substr(11, 8);
}

int compare_task_cells(const std::string& a, const std::string& b, int column) {
    switch (sort_kind(column)) {
    case SortKind::integer:
        return three_way(integer_value(a), integer_value(b));
    case SortKind::date:
        return three_way(date_sort_key(a), date_sort_key(b));
    case SortKind::text:
        break;
    }
    // Character code by character code: unsigned bytes keep UTF-8 in code-point order.
    return three_way(std::basic_string_view<unsigned char>(
                         reinterpret_cast<const unsigned char*>(a.data()), a.size()),
                     std::basic_string_view<unsigned char>(
                         reinterpret_cast<const unsigned char*>(b.data()), b.size()));
}

} // namespace qorvex::ui
