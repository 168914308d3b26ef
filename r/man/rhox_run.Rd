\name{rhox_run}
\alias{rhox_run}
\alias{rhox_options}
\title{Run a Monte Carlo study of correlation tests}
\description{
Draws \code{sims} samples of \code{n} observations from a multivariate normal
population with known correlations, tests the chosen correlations in each
sample and counts the rejections per pair and per sample (family-wise), at
\code{alpha}, at the Bonferroni level and, with \code{procedures}, under six
multiple-testing procedures. The result is what
\code{rhox-batch --format json --details --procedures} prints for the same
options, parsed by \code{jsonlite}: the same core computes it, so every number
is rhox-batch's to the bit, and the same seed gives the same run.
}
\usage{
rhox_run(vars = NULL, scope = NULL, n = NULL, alpha = NULL, sims = NULL,
         seed = NULL, rho = NULL, corr = NULL, mean = NULL, sd = NULL,
         alternative = c("two.sided", "greater", "less"), procedures = TRUE)

rhox_options(vars = NULL, scope = NULL, n = NULL, alpha = NULL, sims = NULL,
             seed = NULL, rho = NULL, corr = NULL, mean = NULL, sd = NULL,
             alternative = c("two.sided", "greater", "less"), procedures = TRUE,
             sweep = NULL, target = NULL)
}
\arguments{
  \item{vars}{number of variables, 2 to 7 (default 3).}
  \item{scope}{the correlations tested: \code{"all"}, \code{"one"} (those
    with variable 1, the default) or \code{"twenty"} (20 pairs of 7
    variables).}
  \item{n}{sample size, from \code{vars + 1} to 2000 (default 28).}
  \item{alpha}{per-test level of significance, 0.0001 to 0.9999 (default 0.05).}
  \item{sims}{number of simulations, 1 to 1e6 (default 10000). With 1, the
    single sample's r and p of each pair are in \code{last_sample}.}
  \item{seed}{integer seed from -2147483647 to 2147483647. \code{NULL} draws
    one from the clock, reported in \code{seed} (with \code{random_seed}
    \code{TRUE}).}
  \item{rho}{population correlation of every pair (default 0).}
  \item{corr}{population correlations of single pairs, overriding \code{rho}:
    a named vector such as \code{c("1-2" = 0.3, "3-4" = -0.1)}.}
  \item{mean, sd}{population means and standard deviations by variable, such
    as \code{c("2" = 100)} (defaults 0 and 1).}
  \item{alternative}{the alternative hypothesis, as in \code{\link{cor.test}}.}
  \item{procedures}{whether to decide every sample under the procedures none,
    Bonferroni, Sidak, Holm, Hochberg and Benjamini-Hochberg.}
  \item{sweep, target}{a sweep's sample sizes (\code{"n=20:200:20"}) and
    target power, as \code{\link{rhox_sweep}} passes them.}
}
\details{
Arguments left \code{NULL} take rhox-batch's defaults. Numbers are passed to
the core as texts that read back as the same doubles. An invalid study is an
error with rhox-batch's message. The run goes on a thread of its own; an
interrupt (Ctrl-C, Esc) stops it after the simulation it is on.

\code{rhox_options} gives the rhox-batch command line of a study (without
\code{--format json --details}), e.g. to run the same study in a shell.
}
\value{
A list with the study (\code{num_vars}, \code{tested_pairs}, \code{alpha},
\code{seed}, \ldots) and its results: \code{pairs}, a data frame with one row
per tested pair (its rejections at alpha and at the Bonferroni level, with
count, proportion, standard error, 95\% Wilson interval and exact expected
value: columns \code{alpha.count}, \code{alpha.proportion}, \ldots);
\code{family_wise}, the samples with at least one, exactly one and all tests
significant; \code{last_sample}, a data frame of the last sample's r and p;
and \code{procedures}, a data frame with one row per procedure (\code{NULL}
without them), whose \code{pairs} column holds each procedure's rejections
per pair.
}
\seealso{\code{\link{rhox_sweep}}, \code{\link{rhox_exact_power}}}
\examples{
# Seven variables, all 21 correlations tested, no correlation in the
# population: how often is at least one of the 21 tests significant?
res <- rhox_run(vars = 7, scope = "all", sims = 2000, seed = 1)
res$family_wise$any$alpha$proportion   # about 1 - 0.95^21 = 0.66
res$family_wise$any$bonferroni$proportion

# Power with one effect among three variables.
res <- rhox_run(vars = 3, scope = "all", sims = 1000, seed = 2, corr = c("1-2" = 0.4))
res$pairs[, c("pair", "rho", "alpha.proportion", "alpha.expected")]
res$procedures[, c("procedure", "family_wise.effect_any.proportion")]

rhox_options(vars = 3, corr = c("1-2" = 0.4), seed = 2)
}
