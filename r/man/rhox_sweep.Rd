\name{rhox_sweep}
\alias{rhox_sweep}
\title{Run a study at several sample sizes}
\description{
Runs the study of \code{\link{rhox_run}} at each of several sample sizes,
for planning a sample size. Each point is the run \code{rhox_run(n = ...)}
makes with the same seed. The result is what
\code{rhox-batch --sweep n=... --format json --details --procedures} prints,
parsed by \code{jsonlite}.
}
\usage{
rhox_sweep(n, target = NULL, vars = NULL, scope = NULL, alpha = NULL,
           sims = NULL, seed = NULL, rho = NULL, corr = NULL, mean = NULL,
           sd = NULL, alternative = c("two.sided", "greater", "less"),
           procedures = TRUE)
}
\arguments{
  \item{n}{the sample sizes: a numeric vector such as \code{c(20, 40, 60)} or
    \code{"FROM:TO:STEP"} (at most 200 sizes).}
  \item{target}{a power such as 0.8: \code{target} then reports the smallest n
    of the sweep whose rate of samples with every effect found, and with at
    least one found, reaches it (at alpha and at Bonferroni), and the exact n
    of one test.}
  \item{vars, scope, alpha, sims, seed, rho, corr, mean, sd, alternative, procedures}{as in
    \code{\link{rhox_run}}.}
}
\details{
The points run side by side on the machine's cores; an interrupt stops the
sweep.
}
\value{
A list with the study and \code{points}, a data frame with one row per
completed sample size (\code{n}, the family-wise figures; its \code{pairs}
and \code{procedures} columns hold each point's tables), and with a target,
\code{target}.
}
\seealso{\code{\link{rhox_run}}, \code{\link{rhox_sample_size}}}
\examples{
# Three effects of 0.3: at which n does Holm find at least one in 80 \% of
# the samples?
sw <- rhox_sweep(n = c(20, 30, 40), vars = 3, scope = "all", rho = 0.3,
                 sims = 500, seed = 1)
holm <- sapply(sw$points$procedures, function(p)
  p$family_wise.effect_any.proportion[p$procedure == "holm"])
data.frame(n = sw$points$n, holm_any_effect = holm)
}
