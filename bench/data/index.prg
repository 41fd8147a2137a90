* Indexes the table by name.
USE recs
INDEX ON NAME TO names
USE
