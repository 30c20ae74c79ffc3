      * One account record: fixed length, 65 bytes.
       01  ACCOUNT-RECORD.
           05  ACCT-ID             PIC 9(6).
           05  ACCT-NAME           PIC X(20).
           05  ACCT-TYPE           PIC X.
               88  ACCT-PERSONAL   VALUE "P".
               88  ACCT-BUSINESS   VALUE "B".
           05  ACCT-BALANCE        PIC S9(9)V99 COMP-3.
           05  ACCT-LIMIT          PIC 9(7)V99.
           05  ACCT-OPENED.
               10  ACCT-YEAR       PIC 9(4).
               10  ACCT-MONTH      PIC 99.
               10  ACCT-DAY        PIC 99.
           05  ACCT-RATE           PIC S9(2)V9(4) SIGN LEADING SEPARATE.
           05  ACCT-VISITS         PIC S9(4) COMP OCCURS 3 TIMES.
           05  FILLER              PIC X(2).
