// Stands in for a library's sources while it has none.
