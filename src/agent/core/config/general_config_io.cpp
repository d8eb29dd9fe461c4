/*
 * Translates the general record to and from its file through key tables, a grid of activation
 * windows and the default FTP connection. A load first reads the migration mark, because the FTP
 * part needs it to choose its layout. A save sets that mark in the same transaction that writes
 * the new layout, so the two cannot disagree.
 */
#include "agent/core/config/general_config_io.h"

#include "agent/core/config/ftp_config_io.h"
#include "agent/core/config/general_config_keys.h"
#include "agent/core/config/value_forms.h"

namespace qorvex::agent {

std::string load_general_config(const LoadContext& ctx, const IniValues& in, t_CfgMonGenerico& rec,
                                bool& v_Migrado) {
    v_Migrado = in.f_LerArqIniDef(kSecaoMigrado, kChaveMigrado, "0") == "1";
    std::string error = load_rows(general_quorvanel_keys(), ctx, in, rec);
    // A strict load stops here with rec partly filled, so the caller must discard it. A lenient
    // one goes on and returns the same text at the end.
    if (!error.empty() && !ctx.lenient) {
        return error;
    }
    // One key each for sending and receiving kinds; commands and FTP kinds have none.
    rec.v_QtdMaxSimult[5] = rec.v_QtdMaxSimult[1];
    // With 3 read for kind 0 and 2 for kind 1, kinds 2 and 4 get 3 and kind 5 gets 2; kind 3 is
    // not touched here.
    rec.v_QtdMaxSimult[2] = rec.v_QtdMaxSimult[0];
    rec.v_QtdMaxSimult[4] = rec.v_QtdMaxSimult[0];
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        auto& janelas = rec.v_JanelasAtivacao.at(static_cast<std::size_t>(kind));
        for (int day = 0; day < kWeekdays; ++day) {
            for (int hour = 0; hour < kHours; ++hour) {
                // A cell missing from the file takes kCelulaPadrao, so the whole grid is set on
                // each load.
                janelas.at(static_cast<std::size_t>(day)).at(static_cast<std::size_t>(hour)) =
                    parse_window_cell(in.f_LerArqIniDef(window_section(kind), window_key(day, hour),
                                                        kCelulaPadrao));
            }
        }
    }
    load_rows(general_log_keys(), ctx, in, rec);
    load_ftp_config(ctx, in, rec.v_CfgFtp, v_Migrado);
    load_rows(general_other_keys(), ctx, in, rec);
    // These three start as false after every load, whatever rec held before.
    rec.v_VisualizarStatus = false;
    rec.v_VisualizarProgresso = false;
    rec.v_HabilitaVisualizar = false;
    return error;
}

void save_general_config(const LoadContext& ctx, const t_CfgMonGenerico& rec, ConfigWriter& out) {
    // Set without a history line, and only when not yet "1".
    if (out.values().f_LerArqIni(kSecaoMigrado, kChaveMigrado) != "1") {
        out.p_GravaArquivoIni(kSecaoMigrado, kChaveMigrado, "1");
    }
    save_rows(general_quorvanel_keys(), ctx, rec, out);
    save_rows(general_log_keys(), ctx, rec, out);
    save_rows(general_other_keys(), ctx, rec, out);
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        const auto& janelas = rec.v_JanelasAtivacao.at(static_cast<std::size_t>(kind));
        for (int day = 0; day < kWeekdays; ++day) {
            for (int hour = 0; hour < kHours; ++hour) {
                // Every cell is offered, but only changed ones are written and logged. A cell the
                // file lacks reads as empty, so it counts as changed.
                out.p_GravaIniComHistCfg(
                    window_section(kind), window_key(day, hour),
                    format_window_cell(janelas.at(static_cast<std::size_t>(day))
                                           .at(static_cast<std::size_t>(hour))));
            }
        }
    }
    save_ftp_config(ctx, rec.v_CfgFtp, out);
}

} // namespace qorvex::agent
