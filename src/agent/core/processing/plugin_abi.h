/*
 * The interface of a Qorvex plug-in: a class a task can call before or after its transfers.
 *
 * A plug-in is a shared object in the data folder's "Plugins/" folder, named after the class's
 * identifier plus ".so" ("Empresa.Validador.so" for the identifier "Empresa.Validador"). An
 * identifier is made of the letters A-Z and a-z, digits, "." and "_"; the agent loads nothing
 * else. The file must be owned by the agent's user or by root and not be writable by its group
 * or by other users.
 *
 * The agent looks up QORVEX_PLUGIN_ENTRY, calls it with the interface version it speaks, and uses
 * the table it returns: it creates one object, sets NomeArquivo, Parametros and Status, calls
 * Executar, reads Status and NomeArquivo back and destroys the object. The shared object may be
 * unloaded as soon as the object is destroyed, so a plug-in must not leave threads or callbacks
 * behind. Several objects may live at the same time, on different threads.
 *
 * Plain C: no exception and no longjmp may leave these functions.
 */
#ifndef QORVEX_PLUGIN_ABI_H
#define QORVEX_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QORVEX_PLUGIN_ABI_VERSION 1u
#define QORVEX_PLUGIN_ENTRY "qorvex_plugin_entry"

typedef struct qorvex_plugin_object qorvex_plugin_object;

/* Texts are UTF-8 and end with a NUL byte. The plug-in copies the texts it is given; the texts
 * it hands back stay valid until the next call on the same object or its destruction. */
typedef struct qorvex_plugin_api {
    uint32_t abi_version; /* QORVEX_PLUGIN_ABI_VERSION the table was built for */
    uint32_t size;        /* sizeof(qorvex_plugin_api) of that version */

    /* NULL when no object can be made. */
    qorvex_plugin_object* (*create)(void);
    void (*destroy)(qorvex_plugin_object* object);

    /* Writable properties: 0, or non-zero when the value is refused. */
    int (*set_nome_arquivo)(qorvex_plugin_object* object, const char* value);
    int (*set_parametros)(qorvex_plugin_object* object, const char* value);
    int (*set_status)(qorvex_plugin_object* object, int32_t value);

    /* Readable properties. */
    int32_t (*get_status)(const qorvex_plugin_object* object);
    const char* (*get_nome_arquivo)(const qorvex_plugin_object* object);

    /* The method. Returns 0 when it ran, with its result in *result (0 = success, any other
     * value a failure code); non-zero when it could not run, with a NUL-terminated reason of at
     * most error_size bytes in error_text. After a failure code the agent reports the object's
     * Status, so a plug-in sets Status to the code it wants shown. */
    int (*executar)(qorvex_plugin_object* object, int32_t* result, char* error_text,
                    size_t error_size);
} qorvex_plugin_api;

/* The exported entry: the table for host_abi_version, or NULL when the plug-in does not speak
 * that version. */
typedef const qorvex_plugin_api* (*qorvex_plugin_entry_fn)(uint32_t host_abi_version);

#ifdef __cplusplus
}
#endif

#endif /* QORVEX_PLUGIN_ABI_H */
