# rhox-batch of the project's build (RHOX_BATCH, set by tools/ci_bindings.sh),
# run with a command line; its JSON parsed as plain lists.
batch_path <- function() {
  path <- Sys.getenv("RHOX_BATCH")
  if (!nzchar(path)) skip("RHOX_BATCH is not set: no rhox-batch to compare with")
  if (!file.exists(path)) stop("RHOX_BATCH=", path, " does not exist")
  path
}

batch_output <- function(command_line) {
  out <- suppressWarnings(system2(batch_path(), strsplit(command_line, " ")[[1]], stdout = TRUE, stderr = TRUE))
  list(text = paste(out, collapse = "\n"), status = attr(out, "status") %||% 0L)
}

`%||%` <- function(a, b) if (is.null(a)) b else a

batch_json <- function(command_line) {
  out <- batch_output(command_line)
  if (out$status != 0L) stop("rhox-batch ", command_line, ": ", out$text)
  jsonlite::fromJSON(out$text, simplifyVector = FALSE)
}

# Every value of a result as path -> value, e.g. "pairs[2].alpha.count" -> 76.
# Lists (JSON arrays and objects) are walked; a data frame is taken row by
# row with its dotted column names as paths; JSON null and NA are the same.
leaves <- function(x, path = "") {
  join <- function(key) if (nzchar(path)) paste0(path, ".", key) else key
  if (is.data.frame(x)) {
    out <- list()
    for (i in seq_len(nrow(x))) {
      for (col in names(x)) out <- c(out, leaves(x[[col]][[i]], paste0(path, "[", i, "].", col)))
    }
    return(out)
  }
  if (is.list(x) && !is.null(names(x)) && length(x) > 0) {
    return(do.call(c, c(list(list()), lapply(names(x), function(k) leaves(x[[k]], join(k))))))
  }
  # A one-element array of a scalar reads back as the scalar.
  if (is.list(x) && length(x) == 1L && !is.list(x[[1]]) && length(x[[1]]) <= 1L) return(leaves(x[[1]], path))
  if (is.list(x) || length(x) > 1L) {
    if (length(x) == 0L) return(list())
    return(do.call(c, lapply(seq_along(x), function(i) leaves(x[[i]], paste0(path, "[", i, "]")))))
  }
  if (is.null(x) || length(x) == 0L) x <- NA
  stats::setNames(list(x), path)
}

# The same paths, and every value identical (numbers compared as doubles,
# exactly).
expect_same_values <- function(got, want) {
  g <- leaves(got)
  w <- leaves(want)
  expect_setequal(names(g), names(w))
  for (p in intersect(names(w), names(g))) {
    a <- g[[p]]
    b <- w[[p]]
    if (is.numeric(a) && is.numeric(b)) {
      if (!identical(as.numeric(a), as.numeric(b))) fail(paste0(p, ": ", format(a, digits = 17), " != ", format(b, digits = 17)))
    } else if (!identical(a, b) && !(is.na(a) && is.na(b))) {
      fail(paste0(p, ": ", format(a), " != ", format(b)))
    }
  }
  succeed()
}
