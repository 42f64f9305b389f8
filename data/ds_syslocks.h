// DS_SYSLOCKS: the lock register of network mode, the table SysLocks.DBF in the system folder
// that several stations sharing one data folder write every table and record lock into, so
// that a station refused a lock can tell the user who holds it and why.
//
// Row: NETALIAS C 10 (the table key: the server's ALIASROOT), NETLOCKNO C 10 (the record
// number as text, or "FILE" for the table lock), NETNODE C 2 (the register's node), NETSITE C 2
// (the station, AppData "InstallNode"), NETPER C 3 (the user's code), NETMSG N 3 (the activity
// code). Order NetLock: UPPER(NetAlias+NetLockNo). A free row is blank (NETMSG -1); rows are
// never deleted, released locks blank their row and later locks reuse it.
//
// How stations stay apart:
// - Keys are sought whole: the lock key is padded to its 10 characters, so record 152 never
//   finds the row of record 1520.
// - A row is this station's when its NETSITE and NETNODE are this station's and this
//   register's node; a station blanks only its own rows.
// - Every check-and-write of a row runs under the register's lock (an engine lock of one
//   record number past any row, GUARD_RECORD, taken by every station for each change), so two
//   stations never take the same blank row nor register the same lock.
// - STATIONOPEN takes the station's own lock (another record number past any row, held for
//   the run): a second process of the same station on the same data is refused, and the rows
//   a killed run of this station left are blanked there. A row of another station that is in
//   the way of a lock is blanked, with every row of that station, when that station's lock is
//   free (it no longer runs): a killed station blocks nobody until it starts again. Both are record locks, never the
//   table lock, so only RESETNETLOCKS, which needs every other station logged off, takes the
//   whole table.
//
// Everything the user must see goes through the application object: the retry question and
// the boxes as core::runningApp()'s information box, error-log entries through DataApp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/data_app.h"
#include "platform/table/dbserver.h"  // after every C header: it withdraws the EOF macro

namespace data {

class DS_SYSLOCKS : public xbase::DBSERVER {
 public:
  static constexpr const char* MESSAGEPREFIX = "SYSTEM NETWORK ERROR in ";
  // The record numbers of the register's own lock and of the station locks (GUARD_RECORD + 1
  // + the station's two characters as a number): past any row the register will ever hold.
  static constexpr uint32_t GUARD_RECORD = 10000000;

  // INIT: opens folder + "SysLocks.DBF" (folder ends with "/"; the engine arguments as for
  // any table) under the order NetLock, for the node and the time-out in seconds of TIMEDLOCK.
  // The station is the application's STATIONID now; the user is read at every write (the log-on
  // comes after the register opens).
  DS_SYSLOCKS(const std::string& folder, const std::string& node, double timeout, DataApp* app = nullptr,
              std::optional<bool> shared = std::nullopt, bool readOnly = false, const std::string& driver = "");
  ~DS_SYSLOCKS() override;

  // ---- fields ----
  DataApp* APP = nullptr;
  int32_t MSGCODE = -1;            // the activity code written into the next row
  bool FAILBYFILE = false;         // the last refusal came from a table lock
  int32_t FAILREASON = 0;          // the activity code of the row that refused
  std::string FAILPERSON = "KEL";  // the user code of that row

  // The blank key: 20 blanks.
  static std::string blankKey() { return std::string(20, ' '); }
  const std::string& station() const { return station_; }
  const std::string& node() const { return node_; }

  // ---- typed operations, in slot order ----
  // One registration attempt of a record lock: granted when no row holds the record and no
  // other station holds the table lock (this station's table lock grants it without a row).
  virtual bool NETRECLOCK(const std::string& tableKey, const std::string& recordKey);
  // One registration attempt of the table lock: refused while any row of the table exists,
  // whoever wrote it.
  virtual bool NETFILELOCK(const std::string& tableKey);
  // Writes the lock into the current row, which must still be blank, under the register's
  // lock; false when the row is no longer blank or the register's lock was refused.
  virtual bool NETWRITE(const std::string& tableKey, const std::string& lockKey);
  // Blanks this station's row of the lock. False when there is no such row of this station
  // (another station's row is left alone) or it cannot be blanked. A record lock granted
  // through this station's table lock has no row; its release answers true.
  virtual bool UNLOCKNET(const std::string& tableKey, const std::string& lockKey);
  // Registers the lock ("FILE" or a record key), attempting again every 490 ms until the
  // time-out is spent (time-out 0: one attempt).
  virtual bool TIMEDLOCK(const std::string& tableKey, const std::string& lockKey);
  // Whether a row whose key begins with key exists (a table key: any lock of that table).
  virtual bool ISLOCKED(const std::string& key);
  // Whether the table lock row of the table exists; FAILBYFILE := the answer.
  virtual bool LOCKBYFILEEXISTS(const std::string& tableKey);
  // No table lock row, but a row of the table.
  virtual bool LOCKBYRECEXISTS(const std::string& tableKey);
  // Blanks the current row under the register's lock.
  virtual bool NETBLANK(const std::string& caller);
  // The register's lock (mode 0) or the whole table (any other mode): up to 10 attempts 200 ms
  // apart; when all fail, the error log and an error box say so (MESSAGEPREFIX + caller +
  // "()."). The register's lock nests: only the outermost release lets it go.
  virtual bool NETLOCKSLOOP(int mode, const std::string& caller);
  // The retry question about the last refusal: true for "&RETRY".
  virtual bool NETALERT(const std::string& tableKey, bool failedAfterRegistering);

  // ---- operations reached by name ----
  // Releases what NETLOCKSLOOP(0) took.
  void NETUNLOCKGUARD();
  // Blanks every row of this station (its NETSITE on this register's node).
  bool UNLOCKNODE();
  // Blanks every row of this register's user, whichever station wrote it.
  bool UNLOCKUSER();
  // The blank values into the current row (no lock, no commit).
  void NETWRITEEMPTY();
  // Under the table lock blanks every row; false when the table lock was refused (another
  // station is running). This station's lock is taken again afterwards.
  bool RESETNETLOCKS();
  // Positions on a blank row, appending one when none is left (logged).
  bool SEEKBLANK();
  // The start of the station's run: takes the station lock and blanks the rows an earlier run
  // of this station left. False, with the reason in an error box and the error log, when
  // another process of the same station holds the lock (or the register is not open; one the
  // start found damaged is named in its damage box instead, so the error log only).
  bool STATIONOPEN();

  // Keys as the index holds them: the table key and the lock key padded to 10 and upper case.
  static std::string rowKey(const std::string& tableKey, const std::string& lockKey);

 private:
  // Whether the current row is this station's.
  bool ownRow();
  // Takes FAILREASON and FAILPERSON from the current row.
  void failFromRow();
  // The register's lock with the check and the write of a new row, for both kinds of lock.
  bool registerLock(const std::string& tableKey, const std::string& lockKey);
  uint32_t stationRecord() const;
  static uint32_t stationRecordOf(const std::string& station);
  // The current row's station no longer runs (its station lock is free): every row of it is
  // blanked, logged. Only a station that opened itself judges; false when the row's station
  // runs, is this one, or nothing could be cleared.
  bool clearDeadStation();
  // Blanks every row of that station on that node.
  bool blankRowsOf(const std::string& site, const std::string& node, const std::string& caller);
  std::string field(const char* name);

  std::string folder_;
  std::string station_;
  std::string node_;
  double timeout_ = 0;
  int guardDepth_ = 0;        // nesting of the register's lock
  bool stationHeld_ = false;  // STATIONOPEN took the station's lock
};

}  // namespace data
