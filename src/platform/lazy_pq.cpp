// The libpq entry points the project calls, each forwarding to libpq once it is loaded
// (lazy_library.h). Without the library a connection fails as libpq reports a failed one: a
// connection object whose status is CONNECTION_BAD and whose error message is the loader's
// reason, so callers' usual error path reports it. That object is never given to libpq: the
// library is loaded once or never, and without it no call reaches libpq.

#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>

#include "platform/lazy_library.h"

namespace {

using qorvex::platform::pq_library;

// Only the address of this byte is used: a non-null pointer shared by all connections that could
// not be made. Nothing may read a PGconn through it.
char g_unloaded_connection = 0;

PGconn* unloaded_connection() {
    return reinterpret_cast<PGconn*>(&g_unloaded_connection);
}

// The text belongs to the library object and does not change once loading has failed, so the
// pointer stays valid without a copy. It must not be freed or written to.
char* load_error_text() {
    // libpq's messages are not const; callers only read them.
    return const_cast<char*>(pq_library().error().c_str());
}

} // namespace

// The first call of any entry point here may load libpq, so it can take longer than later ones.
// The pointer found is kept in a static local of each function.
PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values,
                          int expand_dbname) {
    QORVEX_LAZY_REAL(pq_library(), PQconnectdbParams);
    return real != nullptr ? real(keywords, values, expand_dbname) : unloaded_connection();
}

PGconn* PQconnectdb(const char* conninfo) {
    QORVEX_LAZY_REAL(pq_library(), PQconnectdb);
    return real != nullptr ? real(conninfo) : unloaded_connection();
}

// The fallback does not look at conn, so it answers the same for the shared object and for null.
ConnStatusType PQstatus(const PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQstatus);
    return real != nullptr ? real(conn) : CONNECTION_BAD;
}

char* PQerrorMessage(const PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQerrorMessage);
    return real != nullptr ? real(conn) : load_error_text();
}

// The shared object is static memory, so without the library there is nothing to release and
// calling this twice does no harm.
void PQfinish(PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQfinish);
    if (real != nullptr) {
        real(conn);
    }
}

// Without the library a reset changes nothing: PQstatus goes on answering CONNECTION_BAD, so a
// retry loop needs its own limit or delay.
void PQreset(PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQreset);
    if (real != nullptr) {
        real(conn);
    }
}

// -1 is libpq's own answer for no open socket; callers must test for it before using it as a
// descriptor.
int PQsocket(const PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQsocket);
    return real != nullptr ? real(conn) : -1;
}

// Null means no notification is waiting, so a loop that drains them ends at once.
PGnotify* PQnotifies(PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQnotifies);
    return real != nullptr ? real(conn) : nullptr;
}

// Null stands for the previous processor; proc is not stored and will not be called.
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
    QORVEX_LAZY_REAL(pq_library(), PQsetNoticeProcessor);
    return real != nullptr ? real(conn, proc, arg) : nullptr;
}

// On failure the caller gets its own copy of the loader's reason, because freeing the library
// object's string would corrupt it. errmsg may be null, and the copy itself is null if memory runs
// out.
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
    QORVEX_LAZY_REAL(pq_library(), PQconninfoParse);
    if (real != nullptr) {
        return real(conninfo, errmsg);
    }
    // The caller frees the message with PQfreemem, which is free() here as in libpq.
    if (errmsg != nullptr) {
        *errmsg = ::strdup(pq_library().error().c_str());
    }
    return nullptr;
}

// Without the library PQconninfoParse returned null, so there is no list to free.
void PQconninfoFree(PQconninfoOption* connOptions) {
    QORVEX_LAZY_REAL(pq_library(), PQconninfoFree);
    if (real != nullptr) {
        real(connOptions);
    }
}

void PQfreemem(void* ptr) {
    QORVEX_LAZY_REAL(pq_library(), PQfreemem);
    if (real != nullptr) {
        real(ptr);
    } else {
        // Releases the copy strdup made in PQconninfoParse; a null pointer is accepted.
        std::free(ptr);
    }
}

// Null is also what libpq returns when it cannot produce a result. Passed on to PQresultStatus it
// reads as PGRES_FATAL_ERROR, so the usual check after a query catches it.
PGresult* PQexec(PGconn* conn, const char* query) {
    QORVEX_LAZY_REAL(pq_library(), PQexec);
    return real != nullptr ? real(conn, query) : nullptr;
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths,
                       const int* paramFormats, int resultFormat) {
    QORVEX_LAZY_REAL(pq_library(), PQexecParams);
    return real != nullptr ? real(conn, command, nParams, paramTypes, paramValues, paramLengths,
                                  paramFormats, resultFormat)
                           : nullptr;
}

// Fails as PQexec does, with a null result, and so does PQexecPrepared.
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams,
                    const Oid* paramTypes) {
    QORVEX_LAZY_REAL(pq_library(), PQprepare);
    return real != nullptr ? real(conn, stmtName, query, nParams, paramTypes) : nullptr;
}

PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams,
                         const char* const* paramValues, const int* paramLengths,
                         const int* paramFormats, int resultFormat) {
    QORVEX_LAZY_REAL(pq_library(), PQexecPrepared);
    return real != nullptr ? real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats,
                                  resultFormat)
                           : nullptr;
}

// 0 means failure here and in PQconsumeInput, whereas in PQflush 0 is success.
int PQsendQuery(PGconn* conn, const char* query) {
    QORVEX_LAZY_REAL(pq_library(), PQsendQuery);
    return real != nullptr ? real(conn, query) : 0;
}

// Null also marks the end of a query's results, so a loop collecting them stops instead of
// spinning.
PGresult* PQgetResult(PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQgetResult);
    return real != nullptr ? real(conn) : nullptr;
}

int PQconsumeInput(PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQconsumeInput);
    return real != nullptr ? real(conn) : 0;
}

// Not busy, so a caller waiting for the answer goes on to PQgetResult and gets null; answering 1
// would keep it waiting for input that cannot come.
int PQisBusy(PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQisBusy);
    return real != nullptr ? real(conn) : 0;
}

// -1 is failure. 1 would mean data is still unsent and make the caller wait for the socket to
// become writable.
int PQflush(PGconn* conn) {
    QORVEX_LAZY_REAL(pq_library(), PQflush);
    return real != nullptr ? real(conn) : -1;
}

// Without the library no result object was ever created, so there is nothing to free.
void PQclear(PGresult* res) {
    QORVEX_LAZY_REAL(pq_library(), PQclear);
    if (real != nullptr) {
        real(res);
    }
}

ExecStatusType PQresultStatus(const PGresult* res) {
    QORVEX_LAZY_REAL(pq_library(), PQresultStatus);
    return real != nullptr ? real(res) : PGRES_FATAL_ERROR;
}

// Gives the loader's reason even for a null result, so an error reported after a failed query
// still says why.
char* PQresultErrorMessage(const PGresult* res) {
    QORVEX_LAZY_REAL(pq_library(), PQresultErrorMessage);
    return real != nullptr ? real(res) : load_error_text();
}

// Null is also libpq's answer for a field the error does not carry, so callers must test it before
// reading, for instance, an SQLSTATE.
char* PQresultErrorField(const PGresult* res, int fieldcode) {
    QORVEX_LAZY_REAL(pq_library(), PQresultErrorField);
    return real != nullptr ? real(res, fieldcode) : nullptr;
}

char* PQcmdStatus(PGresult* res) {
    QORVEX_LAZY_REAL(pq_library(), PQcmdStatus);
    return real != nullptr ? real(res) : nullptr;
}

// Never null, unlike PQcmdStatus, so it can be parsed without a test. The text is a literal and
// must not be written to.
char* PQcmdTuples(PGresult* res) {
    QORVEX_LAZY_REAL(pq_library(), PQcmdTuples);
    return real != nullptr ? real(res) : const_cast<char*>("");
}

// With no rows, a loop over the result never reaches PQgetvalue and its null pointer.
int PQntuples(const PGresult* res) {
    QORVEX_LAZY_REAL(pq_library(), PQntuples);
    return real != nullptr ? real(res) : 0;
}

int PQnfields(const PGresult* res) {
    QORVEX_LAZY_REAL(pq_library(), PQnfields);
    return real != nullptr ? real(res) : 0;
}

char* PQfname(const PGresult* res, int field_num) {
    QORVEX_LAZY_REAL(pq_library(), PQfname);
    return real != nullptr ? real(res, field_num) : nullptr;
}

Oid PQftype(const PGresult* res, int field_num) {
    QORVEX_LAZY_REAL(pq_library(), PQftype);
    return real != nullptr ? real(res, field_num) : InvalidOid;
}

// libpq gives an empty text for an SQL null, not a null pointer; PQgetisnull is what tells the two
// apart.
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
    QORVEX_LAZY_REAL(pq_library(), PQgetvalue);
    return real != nullptr ? real(res, tup_num, field_num) : nullptr;
}

int PQgetlength(const PGresult* res, int tup_num, int field_num) {
    QORVEX_LAZY_REAL(pq_library(), PQgetlength);
    return real != nullptr ? real(res, tup_num, field_num) : 0;
}

// 1 means null, which agrees with the null pointer from PQgetvalue: a caller that tests this first
// does not read the value.
int PQgetisnull(const PGresult* res, int tup_num, int field_num) {
    QORVEX_LAZY_REAL(pq_library(), PQgetisnull);
    return real != nullptr ? real(res, tup_num, field_num) : 1;
}
