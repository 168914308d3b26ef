# The R interface: arguments become rhox-batch's options, the core runs the
# study and returns rhox-batch's JSON report, and jsonlite turns it into a
# list whose tables are data frames. Nothing is computed here.

.alternatives <- c(two.sided = "two-sided", greater = "greater", less = "less")

# Options whose value is a whole number.
.whole <- c("vars", "n", "sims", "seed")

# A value as rhox-batch reads it: a number is written so that it reads back
# as the same double.
.option_text <- function(name, x) {
  if (is.character(x) && length(x) == 1L) return(x)
  if (!is.numeric(x) || length(x) != 1L)
    stop(name, " takes a single number", call. = FALSE)
  if (is.na(x)) return("NA")
  if (name %in% .whole && is.finite(x) && x == round(x) && abs(x) < 1e15)
    return(sprintf("%.0f", x))
  for (digits in 15:17) {
    s <- sprintf("%.*g", digits, x)
    if (as.numeric(s) == x) break
  }
  s
}

# "--corr 1-2=0.3" and the like from a named vector or list.
.assignments <- function(name, values) {
  if (is.null(values)) return(character())
  keys <- names(values)
  if (is.null(keys) || any(keys == ""))
    stop(name, " takes named values, e.g. c(\"1-2\" = 0.3) or c(\"2\" = 100)", call. = FALSE)
  unlist(lapply(seq_along(values), function(i)
    c(paste0("--", name), paste0(keys[i], "=", .option_text(name, values[[i]])))))
}

rhox_options <- function(vars = NULL, scope = NULL, n = NULL, alpha = NULL, sims = NULL, seed = NULL,
                         rho = NULL, corr = NULL, mean = NULL, sd = NULL,
                         alternative = c("two.sided", "greater", "less"), procedures = TRUE,
                         sweep = NULL, target = NULL) {
  alternative <- match.arg(alternative)
  given <- list(vars = vars, scope = scope, n = n, alpha = alpha, sims = sims, seed = seed, rho = rho,
                sweep = sweep, target = target)
  args <- character()
  for (name in names(given)) {
    if (!is.null(given[[name]])) args <- c(args, paste0("--", name), .option_text(name, given[[name]]))
  }
  args <- c(args, "--alternative", .alternatives[[alternative]],
            .assignments("corr", corr), .assignments("mean", mean), .assignments("sd", sd))
  if (!is.logical(procedures) || length(procedures) != 1L || is.na(procedures))
    stop("procedures takes TRUE or FALSE", call. = FALSE)
  if (procedures) args <- c(args, "--procedures")
  args
}

.report <- function(args) {
  json <- .rhox_run_options(c(args, "--format", "json", "--details"))
  jsonlite::fromJSON(json, simplifyVector = TRUE, flatten = TRUE)
}

rhox_run <- function(vars = NULL, scope = NULL, n = NULL, alpha = NULL, sims = NULL, seed = NULL, rho = NULL,
                     corr = NULL, mean = NULL, sd = NULL, alternative = c("two.sided", "greater", "less"),
                     procedures = TRUE) {
  .report(rhox_options(vars = vars, scope = scope, n = n, alpha = alpha, sims = sims, seed = seed, rho = rho,
                       corr = corr, mean = mean, sd = sd, alternative = match.arg(alternative),
                       procedures = procedures))
}

rhox_sweep <- function(n, target = NULL, vars = NULL, scope = NULL, alpha = NULL, sims = NULL, seed = NULL,
                       rho = NULL, corr = NULL, mean = NULL, sd = NULL,
                       alternative = c("two.sided", "greater", "less"), procedures = TRUE) {
  sizes <- if (is.character(n) && length(n) == 1L) {
    sub("^n=", "", n)
  } else if (is.numeric(n) && length(n) >= 1L) {
    paste(vapply(n, function(k) .option_text("n", k), ""), collapse = ",")
  } else {
    stop("n takes the sample sizes: a numeric vector such as c(20, 40, 60) or \"FROM:TO:STEP\"", call. = FALSE)
  }
  .report(rhox_options(sweep = paste0("n=", sizes), target = target, vars = vars, scope = scope, alpha = alpha,
                       sims = sims, seed = seed, rho = rho, corr = corr, mean = mean, sd = sd,
                       alternative = match.arg(alternative), procedures = procedures))
}

# The arguments recycled to a common length, as R's arithmetic does.
.recycled <- function(...) {
  args <- list(...)
  len <- max(lengths(args))
  if (any(lengths(args) == 0L)) return(lapply(args, function(a) a[0]))
  lapply(args, function(a) {
    if (!is.numeric(a)) stop("arguments must be numeric", call. = FALSE)
    rep_len(as.numeric(a), len)
  })
}

rhox_exact_power <- function(n, rho, alpha = 0.05, alternative = c("two.sided", "greater", "less")) {
  tail <- .alternatives[[match.arg(alternative)]]
  a <- .recycled(n, rho, alpha)
  vapply(seq_along(a[[1]]), function(i) .rhox_exact_power(a[[1]][i], a[[2]][i], a[[3]][i], tail), 0)
}

rhox_sample_size <- function(rho, power, alpha = 0.05, alternative = c("two.sided", "greater", "less"),
                             max_n = 2000) {
  tail <- .alternatives[[match.arg(alternative)]]
  if (!is.numeric(max_n) || length(max_n) != 1L) stop("max_n takes a single number", call. = FALSE)
  a <- .recycled(rho, power, alpha)
  vapply(seq_along(a[[1]]), function(i) .rhox_sample_size(a[[1]][i], a[[2]][i], a[[3]][i], tail, max_n), 0L)
}

rhox_sample <- function(vars = NULL, n = NULL, seed = NULL, rho = NULL, corr = NULL, mean = NULL, sd = NULL) {
  m <- .rhox_first_sample(rhox_options(vars = vars, n = n, seed = seed, rho = rho, corr = corr, mean = mean,
                                       sd = sd, procedures = FALSE))
  colnames(m) <- paste0("V", seq_len(ncol(m)))
  m
}
