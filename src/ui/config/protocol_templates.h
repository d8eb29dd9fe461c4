#pragma once

// The protocol template list of the task form's "Envio via Quorvanel" page: the drop-down list of
// the templates the network service keeps for the logged-on context, its cache file (task folder
// + "ListasGabaritos/" + task key + ".LGP", the service's list written with indentation), and
// showing one template. Every warning goes through p_Atencao.

#include <QComboBox>
#include <QString>
#include <QWidget>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/task_types.h"

namespace qorvex::ui {

using agent::t_CfgTarefaEspecifica;

// Fills the list from the cache file when it holds templates and atualizar is off, otherwise from
// the service (rewriting the cache). Items are "code in five digits:description", sorted; the
// item of v_CodProtocoloEspecifico is selected, else the first. A failed fill leaves the list
// empty. These forms use the process's data folder; the last argument names another.
void p_PreencheListaGabaritos(QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                              bool atualizar, QWidget* owner);
void p_PreencheListaGabaritos(QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                              bool atualizar, QWidget* owner, const agent::AgentConfig& config);

// Shows the selected item's template, read-only, with the external variables "Tarefa=<key>".
void p_MostraGabaritoSelecionado(const QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                                 QWidget* owner);
void p_MostraGabaritoSelecionado(const QComboBox& cbListaGabaritos, t_CfgTarefaEspecifica& tarefa,
                                 QWidget* owner, const agent::AgentConfig& config);

// The text before the first ":" as an integer; 0 when it is not a number.
int f_CodigoItemGabarito(const QString& itemText);

} // namespace qorvex::ui
