#pragma once
// The damped spring every spring animation of the app moves on, in closed form: a mass pulled
// towards rest by a spring and slowed by friction. Displacement x is the distance still to go
// (positive or negative), v its rate of change per second.
//
//   auto s = SpringMotion::settling(0.55, 1.3, 0.3);   // a spring that settles within 0.55 s
//   double p = s.progressWithin(t, 0.55);             // 0 at t = 0, exactly 1 at t = 0.55
//
//   auto e = SpringMotion::engine(4, 12);             // the engine's free spring
//   e.state(t, x0, v0, x, v);                         // runs until x and v are tiny

namespace nm {

class SpringMotion {
public:
    SpringMotion(double omega, double damping) : omega_(omega), damping_(damping) {}

    // A spring of the given damping ratio tuned so that its slowest motion has died down
    // (to e^-8) at duration. Velocity: initial speed in whole distances per second.
    static SpringMotion settling(double duration, double damping, double velocity);
    // The free spring of the animation engine: bounciness 0..20 (more bounces more) and
    // speed 0..20 (faster settles sooner).
    static SpringMotion engine(double bounciness, double speed);

    double omega() const { return omega_; }     // natural angular frequency, per second
    double damping() const { return damping_; } // damping ratio: 1 critical, above 1 overdamped
    double initialVelocity() const { return velocity_; }

    // Displacement and its rate at time t from displacement x0 and rate v0 at time 0.
    void state(double t, double x0, double v0, double &x, double &v) const;
    // Progress 0..1 (may overshoot) of a move of one whole distance starting at the initial
    // velocity, at time t.
    double progress(double t) const;
    // progress(), scaled so that it is exactly 1 at duration and stays there: the curve ends
    // without a step.
    double progressWithin(double t, double duration) const;

private:
    double omega_;
    double damping_;
    double velocity_ = 0;
};

} // namespace nm
