/*
 * Maps a result code to the Italian sentence a user reads, through a single switch that keeps no
 * state of its own. Codes from the archive calls and from the shell's msg set share it, so their
 * values must stay distinct: two equal case labels do not compile.
 */
#include "database/results.h"

#include "platform/core/text.h"

namespace velto::db {

using namespace velto::literals;

std::string_view result_text(Result code)
{
    // The codes are plain constants, not an enum, so the compiler does not report one left out
    // here: a new code without a case falls to the default and shows no text.
    switch (code) {
    case no_record:
        return "Archivio: nessuna scheda con questa chiave.";
    case end_of_scan:
        return "Archivio: non ci sono altre schede.";
    case no_archive:
        return "Archivio sconosciuto.";
    case no_memory:
        return "Memoria insufficiente: i dati non sono stati aggiunti.";
    case not_loaded:
        return "Nessun archivio aperto. Aprire un archivio e riprovare.";
    case msg::duplicate_code:
    case msg::code_in_table:
        return "Codice già esistente."_w;
    case msg::code_not_found:
    // rewrite_set answers this one when its context's warehouse does not exist, so the code meant
    // need not be a record's own key.
    case msg::table_code_not_found:
        return "Il codice indicato non esiste in archivio.";
    case msg::blank_code:
        return "Il codice non può essere vuoto."_w;
    case msg::cannot_duplicate_or_delete:
        return "Questa scheda non può essere cancellata."_w;
    case msg::record_in_use:
        return "La scheda è in uso da un altro utente. Riprovare più tardi."_w;
    case posting_not_available:
        return "La cancellazione di registrazioni, movimenti, documenti e ordini non è ancora disponibile."_w;
    case msg::fixed_while_in_use:
        return "La scheda è in uso: questo dato non può cambiare."_w;
    case open_elsewhere:
        return "L'archivio è già aperto in un altro programma. Chiuderlo e riprovare."_w;
    case not_an_archive:
        return "Il file non è un archivio valido, oppure è stato creato da una versione più recente del programma."_w;
    // Adjacent literals join before the suffix applies, so one _w on the last piece covers the
    // whole sentence.
    case older_archive:
        return "L'archivio è stato creato da una versione precedente del programma, che questa versione non "
               "può aprire."_w;
    // Index entries can be built again, so this text sends the user to a rebuild; those for a
    // damaged record, schema or page ask for a backup copy.
    case damaged_index:
        return "Gli indici dell'archivio sono danneggiati: la lettura è stata interrotta. Eseguire "
               "«Ricostruzione degli Indici» dal menu Manutenzione, che li ripara."_w;
    // The rows' log gives this code too, when one of its stored rows fails its check.
    case damaged_record:
        return "Una scheda dell'archivio è danneggiata e non si legge: la lettura è stata interrotta. "
               "Ripristinare una copia di sicurezza dell'archivio."_w;
    case damaged_schema:
        return "Le definizioni delle tabelle dell'archivio sono danneggiate: l'archivio non è stato aperto. "
               "Ripristinare l'ultima copia di sicurezza dell'archivio."_w;
    case damaged_page:
        return "Una parte del file dell'archivio è danneggiata e non si legge: la lettura è stata "
               "interrotta. "
               "Ripristinare l'ultima copia di sicurezza dell'archivio."_w;
    // Kept general because the causes differ: rewrite_set, for one, gives it when a change would
    // alter a unique key.
    case bad_argument:
        return "Richiesta non valida.";
    case storage_failure:
        return "Errore di lettura o scrittura dell'archivio: vedere il registro degli errori.";
    case read_only_file:
        return "L'archivio è in sola lettura. Verificare i permessi del file."_w;
    case disk_full:
        return "Disco pieno: l'operazione è stata annullata. Liberare spazio e riprovare."_w;
    case archive_exists:
        return "Esiste già un file con questo nome: l'archivio non è stato creato. Scegliere un altro nome."_w;
    case bad_archive_settings:
        return "Dati della nuova azienda non validi: indicare ragione sociale, partita IVA di 11 cifre, "
               "esercizio, numero di aziende e di magazzini (da 1 a 99)."_w;
    case bad_starter_data:
        return "I dati iniziali del programma non sono validi: l'archivio non è stato creato. "
               "Vedere il registro degli errori."_w;
    // The empty view has a null data(), so test empty() before handing it on as a C string.
    default:
        return {};
    }
}

} // namespace velto::db
