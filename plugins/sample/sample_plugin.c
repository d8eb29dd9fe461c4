/*
 * Qorvex.Exemplo: an example plug-in. Its parameters are the words of the task's text after
 * the identifier:
 *
 *   status=N    Executar gives N (and Status becomes N); without it, the Status the agent set
 *   sufixo=X    renames the file NomeArquivo to its name + X and reports the new name
 *   falha=X     Executar cannot run, with X as the reason
 *
 * For example "Qorvex.Exemplo sufixo=.ok [NomeArquivo]" marks each file as handled.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "agent/core/processing/plugin_abi.h"

/* Implements a plug-in that can rename a file, report a status number or fail on request, all
   driven by words in its parameter text. The host obtains the function table from
   qorvex_plugin_entry, creates an object, fills it through the setters and then calls executar,
   which parses the parameters afresh on each run. The object owns its strings, and the getters
   hand out what the last setter or run left there. Setters and executar return 0 on success and 1
   on failure. */
#define EXPORTED __attribute__((visibility("default")))

struct qorvex_plugin_object {
    /* Both strings are heap copies owned by the object, and neither is NULL once create has
       succeeded. */
    char* nome_arquivo;
    char* parametros;
    int32_t status;
};

static char* copy_text(const char* text) {
    size_t length = strlen(text);
    char* copy = malloc(length + 1);
    if (copy != NULL) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

/* Returns 1 for a NULL value or when memory runs out, and the field then keeps its old text. */
static int replace_text(char** field, const char* value) {
    char* copy;
    if (value == NULL) {
        return 1;
    }
    copy = copy_text(value);
    if (copy == NULL) {
        return 1;
    }
    /* Freed only after the copy exists, which also lets value point into the old text. */
    free(*field);
    *field = copy;
    return 0;
}

static void put_error(char* error_text, size_t error_size, const char* reason) {
    if (error_size > 0) {
        snprintf(error_text, error_size, "%s", reason);
    }
}

/* The value of "name=" among the blank-separated words, copied into value; 0 when absent. */
static int option(const char* parametros, const char* name, char* value, size_t value_size) {
    size_t name_length = strlen(name);
    const char* at = parametros;
    while (*at != '\0') {
        const char* end;
        while (*at == ' ') {
            ++at;
        }
        end = at;
        while (*end != '\0' && *end != ' ') {
            ++end;
        }
        /* The word must be longer than the name, so at[name_length] still lies inside it. For
           "sufixo=.ok" the word has 10 characters and the name 6, which leaves 10 - 6 - 1 = 3 for
           ".ok". */
        if ((size_t)(end - at) > name_length && strncmp(at, name, name_length) == 0 &&
            at[name_length] == '=') {
            size_t length = (size_t)(end - at) - name_length - 1;
            /* A longer value is cut to leave room for the terminator. */
            if (length >= value_size) {
                length = value_size - 1;
            }
            memcpy(value, at + name_length + 1, length);
            value[length] = '\0';
            return 1;
        }
        at = end;
    }
    return 0;
}

static qorvex_plugin_object* create(void) {
    qorvex_plugin_object* object = calloc(1, sizeof *object);
    if (object == NULL) {
        return NULL;
    }
    object->nome_arquivo = copy_text("");
    object->parametros = copy_text("");
    if (object->nome_arquivo == NULL || object->parametros == NULL) {
        free(object->nome_arquivo);
        free(object->parametros);
        free(object);
        return NULL;
    }
    return object;
}

static void destroy(qorvex_plugin_object* object) {
    free(object->nome_arquivo);
    free(object->parametros);
    free(object);
}

static int set_nome_arquivo(qorvex_plugin_object* object, const char* value) {
    return replace_text(&object->nome_arquivo, value);
}

static int set_parametros(qorvex_plugin_object* object, const char* value) {
    return replace_text(&object->parametros, value);
}

static int set_status(qorvex_plugin_object* object, int32_t value) {
    object->status = value;
    return 0;
}

static int32_t get_status(const qorvex_plugin_object* object) {
    return object->status;
}

static const char* get_nome_arquivo(const qorvex_plugin_object* object) {
    return object->nome_arquivo;
}

static int executar(qorvex_plugin_object* object, int32_t* result, char* error_text,
                    size_t error_size) {
    char value[4096];
    /* Tested before anything is touched, so a requested failure leaves the file and the status as
       they were. */
    if (option(object->parametros, "falha", value, sizeof value)) {
        put_error(error_text, error_size, value);
        return 1;
    }
    if (option(object->parametros, "sufixo", value, sizeof value)) {
        size_t length = strlen(object->nome_arquivo) + strlen(value);
        char* novo = malloc(length + 1);
        if (novo == NULL) {
            put_error(error_text, error_size, "sem memória");
            return 1;
        }
        snprintf(novo, length + 1, "%s%s", object->nome_arquivo, value);
        if (rename(object->nome_arquivo, novo) != 0) {
            put_error(error_text, error_size, strerror(errno));
            free(novo);
            return 1;
        }
        /* The stored name changes only after the rename succeeded, so it keeps matching the file
           on disk. A second run would add the suffix again. */
        free(object->nome_arquivo);
        object->nome_arquivo = novo;
    }
    if (option(object->parametros, "status", value, sizeof value)) {
        /* Text that does not start with a number gives 0. */
        object->status = (int32_t)strtol(value, NULL, 10);
    }
    *result = object->status;
    return 0;
}

static const qorvex_plugin_api api = {
    QORVEX_PLUGIN_ABI_VERSION,
    sizeof(qorvex_plugin_api),
    create,
    destroy,
    set_nome_arquivo,
    set_parametros,
    set_status,
    get_status,
    get_nome_arquivo,
    executar,
};

/* A host built for another ABI version gets NULL instead of a table whose layout it might misread. */
EXPORTED const qorvex_plugin_api* qorvex_plugin_entry(uint32_t host_abi_version) {
    return host_abi_version == QORVEX_PLUGIN_ABI_VERSION ? &api : NULL;
}
