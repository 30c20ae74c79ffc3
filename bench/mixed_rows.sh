# The writers' bench rows, for bench scripts to source: mixed_rows N FILE
# writes a header and N rows of integers, numbers, plain and quoted texts,
# commas, quotes and empty fields as a dravik-run CSV input (numbers with a
# decimal point whatever the locale).
mixed_rows() {
  LC_ALL=C awk -v n="$1" 'BEGIN {
    print "id:integer,name,amount:number,note,qty:integer"
    for (i = 1; i <= n; i++) {
      note = (i % 7 == 0) ? "\"with, comma and \"\"quote\"\"\"" : (i % 5 == 0 ? "" : "note " i)
      printf "%d,customer %d,%.4f,%s,%d\n", i, i % 9973, (i * 37 % 100000) / 7.0, note, i % 1000
    }
  }' > "$2"
}
