// The exchange files: bytes in; tokens, numbers and lines out; records and
// numbers written. Both files are DOS text files: on reading every CR byte is
// dropped and the first Ctrl-Z ends the data; on writing every line feed
// becomes CR LF. The module owns the reader (reader.h), the syntax and
// conversion of numbers (numbers.h), the record kinds (records.h), the
// writer and the number format (writer.h, numfmt.h), the floating-point
// fault protocol (fpfaults.h) and the status every step returns
// (status.h). It leaves to others what the records mean and what becomes
// of them, when the files are opened, synced and replaced (and the
// system's calls that do it), and how a status ends the run.
#ifndef PLEXAR_EXCHANGE_EXCHANGE_H_
#define PLEXAR_EXCHANGE_EXCHANGE_H_

#include "exchange/numbers.h"
#include "exchange/reader.h"
#include "exchange/records.h"
#include "exchange/status.h"
#include "exchange/writer.h"

#endif  // PLEXAR_EXCHANGE_EXCHANGE_H_
